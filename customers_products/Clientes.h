#pragma once
// The customer screens the start-up makes reachable by name: the customer
// look-up ("TFrmConsCli"), opened by the screens of other areas.
void InstalaClientes();
void DesinstalaClientes();
