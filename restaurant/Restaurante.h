#pragma once
// The restaurant screens the start-up makes reachable by name: the table
// service screen of the main window's "Mesas Atendimento" and the screens
// it opens.
void InstalaRestaurante();
void DesinstalaRestaurante();
