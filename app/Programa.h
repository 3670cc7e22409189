#pragma once
// What main() sets up around the start-up, in one place, so that the tests
// and benchmarks that start the program run exactly what main() runs.
//
//   main():  InstalaPrograma(); ExecutaPrograma(); DesinstalaPrograma();
//   a test:  InstalaPrograma(); AbrePrograma() with the login answered; ...;
//            FinalizaPrograma(); DesinstalaPrograma();
//            (tests/support/ProgramaFixture.h does this for you.)
//
// ExecutaPrograma, AbrePrograma and FinalizaPrograma are in core/startup/Inicio.h:
// the modules in their order, the main window, the login, the message loop.

// The attention window and the exception guard, then the real modules and
// hooks of the areas built so far: the SSL layer of the fiscal services, the
// WhatsApp client, the report module, the customer-credit recalculation,
// the phone carrier, the register screens, the support layer, the printer
// map and the NFC-e emission (the authority and the DANFC-e printer). The
// modules are registered here and created by the start-up in their order.
void InstalaPrograma();

// Undoes InstalaPrograma, after FinalizaPrograma.
void DesinstalaPrograma();
