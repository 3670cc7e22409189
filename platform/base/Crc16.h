#pragma once
// CRC-16 with a given polynomial and start value, most significant bit first,
// no final XOR: with 0x1021/0xFFFF it is the CCITT-FALSE check of PIX codes.

#include <cstdint>
#include <QByteArray>

inline uint16_t Crc16(const QByteArray &bytes, uint16_t polinomio = 0x1021, uint16_t inicial = 0xFFFF)
{
    uint16_t crc = inicial;
    for (char ch : bytes) {
        crc ^= uint16_t(uint8_t(ch) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ polinomio) : uint16_t(crc << 1);
    }
    return crc;
}
