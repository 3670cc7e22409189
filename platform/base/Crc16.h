#pragma once
// CRC-16 with a given polynomial and start value, most significant bit first,
// no final XOR: with 0x1021/0xFFFF it is the CCITT-FALSE check of PIX codes.

#include <array>
#include <cstdint>
#include <QByteArray>

namespace pdv::crc16 {

// Tables of the PIX polynomial 0x1021, made at compile time: kTabelas1021[0]
// is one byte's step; kTabelas1021[j] is a byte followed by j more bytes, so
// eight bytes cost eight independent look-ups instead of a chain of eight.
inline constexpr std::array<std::array<uint16_t, 256>, 8> kTabelas1021 = [] {
    std::array<std::array<uint16_t, 256>, 8> t{};
    for (unsigned b = 0; b < 256; ++b) {
        uint16_t crc = uint16_t(b << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
        t[0][b] = crc;
    }
    for (unsigned j = 1; j < 8; ++j)
        for (unsigned b = 0; b < 256; ++b)
            t[j][b] = uint16_t((t[j - 1][b] << 8) ^ t[0][t[j - 1][b] >> 8]);
    return t;
}();

// Continues a 0x1021 CRC over bytes given as 8-bit units of any type.
template <typename Unidade>
uint16_t Continua1021(uint16_t crc, const Unidade *dados, qsizetype n)
{
    const auto &t = kTabelas1021;
    qsizetype i = 0;
    for (; i + 8 <= n; i += 8)
        crc = uint16_t(t[7][uint8_t((crc >> 8) ^ uint8_t(dados[i]))] ^ t[6][uint8_t(crc ^ uint8_t(dados[i + 1]))]
                       ^ t[5][uint8_t(dados[i + 2])] ^ t[4][uint8_t(dados[i + 3])] ^ t[3][uint8_t(dados[i + 4])]
                       ^ t[2][uint8_t(dados[i + 5])] ^ t[1][uint8_t(dados[i + 6])] ^ t[0][uint8_t(dados[i + 7])]);
    for (; i + 4 <= n; i += 4)
        crc = uint16_t(t[3][uint8_t((crc >> 8) ^ uint8_t(dados[i]))] ^ t[2][uint8_t(crc ^ uint8_t(dados[i + 1]))]
                       ^ t[1][uint8_t(dados[i + 2])] ^ t[0][uint8_t(dados[i + 3])]);
    for (; i < n; ++i)
        crc = uint16_t((crc << 8) ^ t[0][uint8_t((crc >> 8) ^ uint8_t(dados[i]))]);
    return crc;
}

}

inline uint16_t Crc16(const QByteArray &bytes, uint16_t polinomio = 0x1021, uint16_t inicial = 0xFFFF)
{
    if (polinomio == 0x1021)
        return pdv::crc16::Continua1021(inicial, bytes.constData(), bytes.size());
    uint16_t crc = inicial;
    for (char ch : bytes) {
        crc ^= uint16_t(uint8_t(ch) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ polinomio) : uint16_t(crc << 1);
    }
    return crc;
}
