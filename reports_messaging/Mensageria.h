#pragma once
// Start-up of the messaging area: the SMS module in dmSms and the e-mail
// form as the screen "TFrmSendEmail" (the main window's e-mail button).
// Called by main() next to the WhatsApp client, before the start-up fills
// the remaining modules with stand-ins.
void InstalaMensageria();
