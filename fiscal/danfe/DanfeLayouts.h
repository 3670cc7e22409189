#pragma once
// The layouts built into the DANFC-e printer, drawn from the engine's
// datasets only (as report templates would be). Names the engine's rules act
// on: "ReportTitle1" with "ImgLogo" (the logo), objects named "ImgQrCode..."
// (the QR code), "Memo25" (the protocol), "ValorTributos",
// "ChildContingenciaCabecalho" and "ChildContingenciaIdentificacao" (shown
// on a contingency receipt only).

#include "fiscal/danfe/NFeFRClass.h"

#include <memory>

// The page of a receipt layout (roll width or A4) with the layout's own
// margins, before the printer's margins replace them.
pdv::print::PageSetup PaginaDoLayout(TLayoutDANFe ALayout);

// The layout on the page given (margins already final). Events and voiding
// take the page of the receipt layout in use.
std::unique_ptr<pdv::print::Report> MontarLayoutDANFe(TLayoutDANFe ALayout, const TVUZoNFeFRClass &AMotor,
                                                      const pdv::print::PageSetup &APagina);

// What a document of that model (the access key's "65", "55") is called on
// paper: "NFC-e" or "NF-e".
QString NomeDoModelo(const QString &AModelo);
// The title of an event's print: the event type's display name in capitals,
// naming the document the event is about ("CANCELAMENTO DE NFC-e").
QString TituloDoEvento(const QString &ADescricaoTipoEvento, const QString &AModelo);
