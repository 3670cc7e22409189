#pragma once
// The windows the data module and the routines open through hooks, since
// they include no screen: the download window, the web-service status
// window, the printer set-up and format windows, and the main window's NFC-e
// indicators. The program installs them at start-up (InstalaPrograma).
void InstalaJanelasNucleo();
