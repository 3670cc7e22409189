#pragma once
// The register screens as the main window opens them: opening, withdrawal
// and deposit, closing, and the register review. Called by the start-up
// with the other areas, before the main window exists.
void InstalaCaixa();
// Removes the entries again (the end of a run, tests).
void DesinstalaCaixa();
