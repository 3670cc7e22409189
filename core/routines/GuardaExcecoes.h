#pragma once
// Joins the application's exception guard to the shared routines: an error
// that escapes a screen is written to the daily error log (the guard does
// that itself) and shown in the attention window, as every other message.

void InstalaGuardaExcecoes();
