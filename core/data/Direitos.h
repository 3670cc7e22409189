#pragma once
// Access rights and register-period checks are services of the central data
// module (TDM::Acesso, VerificaCaixaAberto, VerificaSituacaoCaixa,
// GravaSangria, GravaSuprimento); this header only gathers them.
#include "core/data/UDM.h"
