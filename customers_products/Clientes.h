#pragma once
// The customer and product screens the start-up makes reachable: by name
// for the main window and other areas (customer and product look-ups,
// quick registrations, price change by bar code, promotion update, price
// check), and through the sale screen's neighbour entries (product look-up,
// price change of a product sold at 0, not-registered notice, price column,
// price check, customer choice and card look-up, loyalty programme), plus the central data module's
// opening of a product in its registration.
void InstalaClientes();
void DesinstalaClientes();
