#pragma once

namespace pdv::test {

// ctest kills a test at its limit without a word about where it stood: a
// minute before the usual limit (600 s; PDV_TESTE_VIGIA_S, 0 for never)
// every thread's stack goes to the output, through gdb where installed (on
// a busy machine gdb itself took over 20 s). A test that is only slow goes
// on.
void VigiaDoLimite();

} // namespace pdv::test
