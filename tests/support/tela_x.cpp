// The screen and a window of a real X server as the display scenes look at
// them, in one process: on a busy machine each image tool started for it
// took seconds (some 30 s a window at load 55), longer than a message that
// closes by itself stays.
//
// Usage:
//   pdv-tela-x tela <file.png>
//       the whole screen (the root window) as a PNG file.
//   pdv-tela-x janela <window> <file.png> [<prefix>]
//       the window (decimal id, as xdotool gives it) against the screen at
//       its place, read twice from the root window (as xwd -root and
//       import -window root read it) and compared with the window's own
//       picture (as xwd -id reads it): a pixel differs when its colour is
//       farther than 5% of the range from the window's (ImageMagick's
//       compare -metric AE -fuzz 5%). Prints
//         geometria <W>x<H>+<X>+<Y>
//         <r|g> <pixels that differ> <colours>
//       and, when they are alike, writes the second reading of the whole
//       screen to <file.png>.
//       Status 0 when in both readings at most one pixel in 50 differs and
//       the area has more than one colour; 1 otherwise (with <prefix>, the
//       area of each reading and the window's own picture are written as
//       <prefix>-tela-xwd.png, <prefix>-tela.png and <prefix>-janela.png);
//       2 when the window is not shown (unmapped, gone, or not readable).
//   pdv-tela-x confere <title> <seconds> <last> <program> <owner> <file.png> <prefix>
//       the window of a scene, found and looked at as `janela` does, in one
//       process (an image tool or xdotool started for each look took
//       seconds on a busy machine): waits up to <seconds> for the newest
//       viewable window whose name matches the extended regular expression
//       <title>, ignoring case, as xdotool search --onlyvisible --name
//       finds it (by WM_NAME); with <last> not 0, only a window of a
//       greater id; with <owner> not 0, only a window
//       of that process (_NET_WM_PID); while process <program> (not 0)
//       runs. Prints "janela <id>" once found, then up to ten times, 0.4 s
//       apart: the window's owner held still (SIGSTOP, then SIGCONT: only a
//       process of the caller's own, as the scenes signal) while the screen
//       is read and compared as `janela` does. Status 0, 1 or 2 as
//       `janela` gives them for the last look; 4 when no such window came.
//   pdv-tela-x recorte <window> <W>x<H>+<X>+<Y> <file.ppm>
//       that rectangle of the window's own picture, as a PPM file (a
//       picture to compare later, written fast).
//   pdv-tela-x compara <a.ppm> <b.ppm> [<W>x<H>+<X>+<Y>]
//       prints the pixels that differ between two pictures of one size, as
//       above, the rectangle given left out (a note that may show over
//       one of them); status 1 when the sizes differ.
// Any other status: no X server, or a screen this helper does not read.

#include <xcb/xcb.h>
#include <zlib.h>

#include <regex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Liberador {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Resposta = std::unique_ptr<T, Liberador>;

// An RGB picture, 8 bits a channel.
struct Imagem {
    int largura = 0;
    int altura = 0;
    std::vector<uint8_t> rgb;
    const uint8_t *pixel(int x, int y) const { return &rgb[(size_t(y) * largura + x) * 3]; }
};

// The masks of a visual, to take each channel out of a pixel.
struct Formato {
    uint32_t vermelho = 0, verde = 0, azul = 0;
    int bits = 0; // bits per pixel in a Z image
    bool valido() const { return vermelho && verde && azul && (bits == 32 || bits == 24); }
};

// One channel of a pixel, 8 bits, by its mask.
class Canal {
public:
    explicit Canal(uint32_t mascara) : m_mascara(mascara)
    {
        while (mascara && !(mascara & 1u)) {
            mascara >>= 1;
            ++m_deslocamento;
        }
        m_maximo = mascara ? mascara : 1;
    }
    uint8_t operator()(uint32_t valor) const
    {
        const uint32_t v = (valor & m_mascara) >> m_deslocamento;
        return m_maximo == 255 ? uint8_t(v) : uint8_t(v * 255 / m_maximo);
    }

private:
    uint32_t m_mascara;
    int m_deslocamento = 0;
    uint32_t m_maximo = 1;
};

Formato FormatoDoVisual(xcb_connection_t *c, xcb_visualid_t visual, uint8_t profundidade)
{
    Formato f;
    const xcb_setup_t *setup = xcb_get_setup(c);
    for (auto pf = xcb_setup_pixmap_formats_iterator(setup); pf.rem; xcb_format_next(&pf))
        if (pf.data->depth == profundidade)
            f.bits = pf.data->bits_per_pixel;
    for (auto tela = xcb_setup_roots_iterator(setup); tela.rem; xcb_screen_next(&tela))
        for (auto p = xcb_screen_allowed_depths_iterator(tela.data); p.rem; xcb_depth_next(&p))
            for (auto v = xcb_depth_visuals_iterator(p.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->visual_id == visual) {
                    f.vermelho = v.data->red_mask;
                    f.verde = v.data->green_mask;
                    f.azul = v.data->blue_mask;
                }
    return f;
}

// The rectangle of `janela` as a picture; false when the server refuses it
// (the window is not shown whole on the screen, or is gone).
bool Le(xcb_connection_t *c, xcb_window_t janela, const Formato &f, int x, int y, int largura, int altura,
        Imagem *imagem)
{
    Resposta<xcb_get_image_reply_t> r(xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, janela, int16_t(x), int16_t(y), uint16_t(largura),
                         uint16_t(altura), ~0u),
        nullptr));
    if (!r)
        return false;
    const uint8_t *dados = xcb_get_image_data(r.get());
    const int tamanho = xcb_get_image_data_length(r.get());
    const int porPixel = f.bits / 8;
    const int linha = altura > 0 ? tamanho / altura : 0;
    if (linha < largura * porPixel)
        return false;
    const bool msb = xcb_get_setup(c)->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    imagem->largura = largura;
    imagem->altura = altura;
    imagem->rgb.resize(size_t(largura) * altura * 3);
    uint8_t *saida = imagem->rgb.data();
    const Canal vermelho(f.vermelho), verde(f.verde), azul(f.azul);
    for (int j = 0; j < altura; ++j) {
        const uint8_t *p = dados + size_t(j) * linha;
        for (int i = 0; i < largura; ++i, p += porPixel) {
            uint32_t v = 0;
            for (int b = 0; b < porPixel; ++b)
                v |= uint32_t(p[msb ? porPixel - 1 - b : b]) << (8 * b);
            *saida++ = vermelho(v);
            *saida++ = verde(v);
            *saida++ = azul(v);
        }
    }
    return true;
}

Imagem Recorte(const Imagem &tela, int x, int y, int largura, int altura)
{
    Imagem r;
    r.largura = largura;
    r.altura = altura;
    r.rgb.assign(size_t(largura) * altura * 3, 0);
    for (int j = 0; j < altura; ++j)
        for (int i = 0; i < largura; ++i) {
            const int tx = x + i, ty = y + j;
            if (tx >= 0 && ty >= 0 && tx < tela.largura && ty < tela.altura)
                std::memcpy(&r.rgb[(size_t(j) * largura + i) * 3], tela.pixel(tx, ty), 3);
        }
    return r;
}

// The pixels whose colours are farther apart than 5% of the range (the
// root mean square over the three channels, in 16 bits a channel, as
// ImageMagick's Q16 compare counts it); a part of the window off the screen
// counts as differing.
long Diferentes(const Imagem &a, const Imagem &b, int foraX0, int foraY0, int telaL, int telaA)
{
    const double limite = 0.05 * 65535.0;
    const double limite2 = limite * limite;
    long n = 0;
    for (int j = 0; j < a.altura; ++j)
        for (int i = 0; i < a.largura; ++i) {
            const int tx = foraX0 + i, ty = foraY0 + j;
            if (tx < 0 || ty < 0 || tx >= telaL || ty >= telaA) {
                ++n;
                continue;
            }
            const uint8_t *p = a.pixel(i, j);
            const uint8_t *q = b.pixel(i, j);
            double d = 0;
            for (int k = 0; k < 3; ++k) {
                const double x = (double(p[k]) - double(q[k])) * 257.0;
                d += x * x;
            }
            if (d / 3.0 > limite2)
                ++n;
        }
    return n;
}

long Cores(const Imagem &a)
{
    std::vector<uint64_t> vistas((1u << 24) / 64, 0);
    long n = 0;
    for (size_t k = 0; k + 2 < a.rgb.size(); k += 3) {
        const uint32_t cor = (uint32_t(a.rgb[k]) << 16) | (uint32_t(a.rgb[k + 1]) << 8) | a.rgb[k + 2];
        uint64_t &palavra = vistas[cor >> 6];
        const uint64_t bit = uint64_t(1) << (cor & 63);
        if (!(palavra & bit)) {
            palavra |= bit;
            ++n;
        }
    }
    return n;
}

void Bloco(std::string &png, const char tipo[4], const std::string &dados)
{
    const uint32_t n = uint32_t(dados.size());
    const char tam[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    png.append(tam, 4);
    std::string corpo(tipo, 4);
    corpo += dados;
    png += corpo;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(corpo.data()), uInt(corpo.size())));
    const char c[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    png.append(c, 4);
}

// The picture as a PNG file (written beside and renamed, so that a reader
// never meets half of it).
bool GravaPng(const Imagem &a, const std::string &arquivo)
{
    std::string cru;
    cru.reserve(size_t(a.altura) * (size_t(a.largura) * 3 + 1));
    for (int j = 0; j < a.altura; ++j) {
        cru += '\0';
        cru.append(reinterpret_cast<const char *>(a.pixel(0, j)), size_t(a.largura) * 3);
    }
    uLongf tamanho = compressBound(uLong(cru.size()));
    std::string comprimido(tamanho, '\0');
    if (compress2(reinterpret_cast<Bytef *>(comprimido.data()), &tamanho, reinterpret_cast<const Bytef *>(cru.data()),
                  uLong(cru.size()), Z_BEST_SPEED) != Z_OK)
        return false;
    comprimido.resize(tamanho);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    const uint32_t l = uint32_t(a.largura), h = uint32_t(a.altura);
    const char ihdr[13] = {char(l >> 24), char(l >> 16), char(l >> 8), char(l), char(h >> 24), char(h >> 16),
                           char(h >> 8),  char(h),       8,             2,       0,             0,
                           0};
    Bloco(png, "IHDR", std::string(ihdr, 13));
    Bloco(png, "IDAT", comprimido);
    Bloco(png, "IEND", std::string());
    const std::string parcial = arquivo + ".parcial";
    FILE *f = std::fopen(parcial.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    if (std::fclose(f) != 0 || !ok || std::rename(parcial.c_str(), arquivo.c_str()) != 0) {
        std::remove(parcial.c_str());
        return false;
    }
    return true;
}

bool GravaPpm(const Imagem &a, const std::string &arquivo)
{
    const std::string parcial = arquivo + ".parcial";
    FILE *f = std::fopen(parcial.c_str(), "wb");
    if (!f)
        return false;
    std::fprintf(f, "P6\n%d %d\n255\n", a.largura, a.altura);
    const bool ok = std::fwrite(a.rgb.data(), 1, a.rgb.size(), f) == a.rgb.size();
    if (std::fclose(f) != 0 || !ok || std::rename(parcial.c_str(), arquivo.c_str()) != 0) {
        std::remove(parcial.c_str());
        return false;
    }
    return true;
}

// A PPM file as GravaPpm writes it.
bool LePpm(const std::string &arquivo, Imagem *a)
{
    FILE *f = std::fopen(arquivo.c_str(), "rb");
    if (!f)
        return false;
    int maximo = 0;
    bool ok = std::fscanf(f, "P6 %d %d %d", &a->largura, &a->altura, &maximo) == 3 && maximo == 255 &&
              a->largura > 0 && a->altura > 0 && std::fgetc(f) != EOF;
    if (ok) {
        a->rgb.resize(size_t(a->largura) * a->altura * 3);
        ok = std::fread(a->rgb.data(), 1, a->rgb.size(), f) == a->rgb.size();
    }
    std::fclose(f);
    return ok;
}

// "<W>x<H>+<X>+<Y>".
bool Retangulo(const char *texto, int *largura, int *altura, int *x, int *y)
{
    return std::sscanf(texto, "%dx%d+%d+%d", largura, altura, x, y) == 4 && *largura > 0 && *altura > 0;
}

bool LeTela(xcb_connection_t *c, const xcb_screen_t *raiz, Imagem *tela)
{
    const Formato f = FormatoDoVisual(c, raiz->root_visual, raiz->root_depth);
    return f.valido() && Le(c, raiz->root, f, 0, 0, raiz->width_in_pixels, raiz->height_in_pixels, tela);
}

xcb_atom_t Atomo(xcb_connection_t *c, const char *nome)
{
    Resposta<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(nome)), nome), nullptr));
    return r ? r->atom : XCB_NONE;
}

// A property of a window as bytes ("" when it has none).
std::string Propriedade(xcb_connection_t *c, xcb_window_t janela, xcb_atom_t nome, xcb_atom_t tipo)
{
    Resposta<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, janela, nome, tipo, 0, 4096), nullptr));
    if (!r || r->type == XCB_NONE)
        return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(r.get())),
                       size_t(xcb_get_property_value_length(r.get())));
}

struct Atomos {
    xcb_atom_t nomeNet, utf8, pid;
};

// The window's WM_NAME in UTF-8, as xdotool search --name matches it (Latin-1
// STRING converted; a compound text taken as _NET_WM_NAME says it).
std::string NomeDaJanela(xcb_connection_t *c, xcb_window_t w, const Atomos &a)
{
    Resposta<xcb_get_property_reply_t> r(xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096), nullptr));
    if (!r || r->type == XCB_NONE || r->format != 8)
        return {};
    const std::string bruto(static_cast<const char *>(xcb_get_property_value(r.get())),
                            size_t(xcb_get_property_value_length(r.get())));
    if (r->type == a.utf8)
        return bruto;
    if (r->type != XCB_ATOM_STRING)
        return Propriedade(c, w, a.nomeNet, a.utf8);
    std::string utf8;
    for (const unsigned char ch : bruto) {
        if (ch < 0x80) {
            utf8 += char(ch);
        } else {
            utf8 += char(0xC0 | (ch >> 6));
            utf8 += char(0x80 | (ch & 0x3F));
        }
    }
    return utf8;
}

// Every window under `raiz`, depth first.
void Janelas(xcb_connection_t *c, xcb_window_t raiz, std::vector<xcb_window_t> *todas)
{
    Resposta<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, raiz), nullptr));
    if (!r)
        return;
    const xcb_window_t *filhas = xcb_query_tree_children(r.get());
    const int n = xcb_query_tree_children_length(r.get());
    for (int i = 0; i < n; ++i) {
        todas->push_back(filhas[i]);
        Janelas(c, filhas[i], todas);
    }
}

// The newest viewable window whose name matches (and, with `dono`, of that
// process), of an id above `ultima`; none (0) otherwise.
xcb_window_t Procura(xcb_connection_t *c, const xcb_screen_t *raiz, const regex_t &titulo, const Atomos &a,
                     uint32_t ultima, uint32_t dono)
{
    std::vector<xcb_window_t> todas;
    Janelas(c, raiz->root, &todas);
    xcb_window_t achada = 0;
    for (xcb_window_t w : todas) {
        if (w <= achada || (ultima && w <= ultima))
            continue;
        const std::string nome = NomeDaJanela(c, w, a);
        if (nome.empty() || regexec(&titulo, nome.c_str(), 0, nullptr, 0) != 0)
            continue;
        if (dono) {
            const std::string pid = Propriedade(c, w, a.pid, XCB_ATOM_CARDINAL);
            uint32_t v = 0;
            if (pid.size() < 4 || (std::memcpy(&v, pid.data(), 4), v != dono))
                continue;
        }
        Resposta<xcb_get_window_attributes_reply_t> at(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        if (at && at->map_state == XCB_MAP_STATE_VIEWABLE)
            achada = w;
    }
    return achada;
}

// Process `pid`, while it runs: "" gone, its state letter otherwise; and its
// parent.
char Estado(pid_t pid, pid_t *pai)
{
    char caminho[64];
    std::snprintf(caminho, sizeof caminho, "/proc/%d/stat", int(pid));
    FILE *f = std::fopen(caminho, "r");
    if (!f)
        return 0;
    char linha[1024] = {};
    const size_t n = std::fread(linha, 1, sizeof linha - 1, f);
    std::fclose(f);
    const char *fim = std::strrchr(linha, ')');
    if (!n || !fim)
        return 0;
    char estado = 0;
    int p = 0;
    if (std::sscanf(fim + 1, " %c %d", &estado, &p) != 2)
        return 0;
    if (pai)
        *pai = p;
    return estado;
}

// A process of the caller's own (a child of the shell that started this
// one), held by a pidfd: signals reach it and never a process that took its
// number after it ended.
class Dono {
public:
    explicit Dono(pid_t pid)
    {
        pid_t pai = 0;
        if (pid <= 0 || !Estado(pid, &pai) || pai != ::getppid())
            return;
        m_fd = int(::syscall(SYS_pidfd_open, pid, 0));
        // Still the caller's own once held: not a number given again.
        if (m_fd >= 0 && (!Estado(pid, &pai) || pai != ::getppid())) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~Dono()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Dono(const Dono &) = delete;
    Dono &operator=(const Dono &) = delete;
    void Sinal(int sinal) const
    {
        if (m_fd >= 0)
            ::syscall(SYS_pidfd_send_signal, m_fd, sinal, nullptr, 0);
    }

private:
    int m_fd = -1;
};

bool Vivo(pid_t pid)
{
    const char e = Estado(pid, nullptr);
    return e && e != 'Z' && e != 'X';
}

// One look at the window as `janela` gives it: 0 alike, 1 differing, 2 not
// shown; prints what it found.
int Olha(xcb_connection_t *c, const xcb_screen_t *raiz, xcb_window_t janela, const std::string &png,
         const std::string &prefixo, const Dono *dono)
{
    if (dono)
        dono->Sinal(SIGSTOP);
    struct Continua {
        const Dono *d;
        ~Continua()
        {
            if (d)
                d->Sinal(SIGCONT);
        }
    } continua{dono};
    Resposta<xcb_get_window_attributes_reply_t> atributos(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, janela), nullptr));
    Resposta<xcb_get_geometry_reply_t> geometria(xcb_get_geometry_reply(c, xcb_get_geometry(c, janela), nullptr));
    Resposta<xcb_translate_coordinates_reply_t> canto(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, janela, raiz->root, 0, 0), nullptr));
    if (!atributos || !geometria || !canto || atributos->map_state != XCB_MAP_STATE_VIEWABLE) {
        std::printf("fechada\n");
        return 2;
    }
    const int x = canto->dst_x, y = canto->dst_y, largura = geometria->width, altura = geometria->height;
    // The screen twice, back to back, then the window's own picture (it was
    // still there while the screen was read).
    Imagem telaR, telaG, propria;
    if (!LeTela(c, raiz, &telaR) || !LeTela(c, raiz, &telaG)) {
        std::fprintf(stderr, "a tela não pôde ser lida\n");
        return 3;
    }
    const Formato daJanela = FormatoDoVisual(c, atributos->visual, geometria->depth);
    if (!daJanela.valido() || !Le(c, janela, daJanela, 0, 0, largura, altura, &propria)) {
        std::printf("fechada\n");
        return 2;
    }
    continua.d = nullptr;
    if (dono)
        dono->Sinal(SIGCONT);
    std::printf("geometria %dx%d+%d+%d\n", largura, altura, x, y);
    bool ok = true;
    const Imagem r = Recorte(telaR, x, y, largura, altura);
    const Imagem g = Recorte(telaG, x, y, largura, altura);
    for (const auto &[nome, leitura] : {std::pair{"r", &r}, std::pair{"g", &g}}) {
        const long diferentes = Diferentes(*leitura, propria, x, y, telaR.largura, telaR.altura);
        const long cores = Cores(*leitura);
        std::printf("%s %ld %ld\n", nome, diferentes, cores);
        if (diferentes > long(largura) * altura / 50 || cores <= 1)
            ok = false;
    }
    if (ok && !GravaPng(telaG, png)) {
        std::fprintf(stderr, "a tela não pôde ser gravada em %s\n", png.c_str());
        return 3;
    }
    if (!ok && !prefixo.empty()) {
        GravaPng(r, prefixo + "-tela-xwd.png");
        GravaPng(g, prefixo + "-tela.png");
        GravaPng(propria, prefixo + "-janela.png");
    }
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    const std::string modo = argc > 1 ? argv[1] : "";
    if (!((modo == "tela" && argc == 3) || (modo == "janela" && (argc == 4 || argc == 5)) ||
          (modo == "recorte" && argc == 5) || (modo == "compara" && (argc == 4 || argc == 5)) ||
          (modo == "confere" && argc == 9))) {
        std::fprintf(stderr,
                     "uso: %s tela <arquivo.png> | janela <janela> <arquivo.png> [<prefixo>]\n"
                     "     | recorte <janela> <L>x<A>+<X>+<Y> <arquivo.ppm> | compara <a.ppm> <b.ppm> [<L>x<A>+<X>+<Y>]\n"
                     "     | confere <título> <segundos> <última> <programa> <dono> <arquivo.png> <prefixo>\n",
                     argv[0]);
        return 3;
    }
    if (modo == "compara") {
        Imagem a, b;
        if (!LePpm(argv[2], &a) || !LePpm(argv[3], &b)) {
            std::fprintf(stderr, "%s ou %s não é uma imagem legível\n", argv[2], argv[3]);
            return 3;
        }
        if (a.largura != b.largura || a.altura != b.altura) {
            std::printf("tamanhos %dx%d e %dx%d\n", a.largura, a.altura, b.largura, b.altura);
            return 1;
        }
        int fl = 0, fa = 0, fx = 0, fy = 0;
        if (argc == 5 && !Retangulo(argv[4], &fl, &fa, &fx, &fy)) {
            std::fprintf(stderr, "retângulo inválido: %s\n", argv[4]);
            return 3;
        }
        // The rectangle left out: the same colour in both.
        for (int j = std::max(0, fy); j < std::min(a.altura, fy + fa); ++j)
            for (int i = std::max(0, fx); i < std::min(a.largura, fx + fl); ++i) {
                std::memset(&a.rgb[(size_t(j) * a.largura + i) * 3], 0, 3);
                std::memset(&b.rgb[(size_t(j) * b.largura + i) * 3], 0, 3);
            }
        std::printf("%ld\n", Diferentes(a, b, 0, 0, a.largura, a.altura));
        return 0;
    }
    int numeroTela = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &numeroTela);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "sem conexão com o servidor X\n");
        return 3;
    }
    auto telas = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < numeroTela && telas.rem; ++i)
        xcb_screen_next(&telas);
    const xcb_screen_t *raiz = telas.data;
    Imagem tela;
    if (modo == "tela") {
        if (!LeTela(c, raiz, &tela) || !GravaPng(tela, argv[2])) {
            std::fprintf(stderr, "a tela não pôde ser lida ou gravada em %s\n", argv[2]);
            return 3;
        }
        return 0;
    }

    if (modo == "confere") {
        regex_t titulo;
        if (regcomp(&titulo, argv[2], REG_EXTENDED | REG_ICASE | REG_NOSUB) != 0) {
            std::fprintf(stderr, "título inválido: %s\n", argv[2]);
            return 3;
        }
        const Atomos atomos{Atomo(c, "_NET_WM_NAME"), Atomo(c, "UTF8_STRING"), Atomo(c, "_NET_WM_PID")};
        const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
        const auto ultima = uint32_t(std::strtoul(argv[4], nullptr, 10));
        const auto programa = pid_t(std::atoi(argv[5]));
        const auto filtro = uint32_t(std::strtoul(argv[6], nullptr, 10));
        xcb_window_t janela = 0;
        for (;;) {
            janela = Procura(c, raiz, titulo, atomos, ultima, filtro);
            if (janela || std::chrono::steady_clock::now() >= prazo || (programa > 0 && !Vivo(programa)) ||
                xcb_connection_has_error(c))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        regfree(&titulo);
        if (!janela) {
            std::printf("ausente\n");
            return 4;
        }
        std::printf("janela %u\n", janela);
        std::fflush(stdout);
        const std::string pid = Propriedade(c, janela, atomos.pid, XCB_ATOM_CARDINAL);
        uint32_t dono = 0;
        if (pid.size() >= 4)
            std::memcpy(&dono, pid.data(), 4);
        const Dono quem{pid_t(dono)};
        int rc = 2;
        // The window paints right after it maps: a moment, then the look; a
        // few tries for slow machines.
        for (int tentativa = 0; tentativa < 10; ++tentativa) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            rc = Olha(c, raiz, janela, argv[7], argv[8], &quem);
            if (rc != 1)
                break;
        }
        xcb_disconnect(c);
        return rc;
    }
    const auto janela = xcb_window_t(std::strtoul(argv[2], nullptr, 10));
    if (modo == "recorte") {
        int l = 0, a = 0, x = 0, y = 0;
        Resposta<xcb_get_window_attributes_reply_t> atributos(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, janela), nullptr));
        Resposta<xcb_get_geometry_reply_t> geometria(xcb_get_geometry_reply(c, xcb_get_geometry(c, janela), nullptr));
        if (!Retangulo(argv[3], &l, &a, &x, &y)) {
            std::fprintf(stderr, "retângulo inválido: %s\n", argv[3]);
            return 3;
        }
        if (!atributos || !geometria || atributos->map_state != XCB_MAP_STATE_VIEWABLE)
            return 2;
        l = std::min(l, int(geometria->width) - x);
        a = std::min(a, int(geometria->height) - y);
        Imagem recorte;
        const Formato f = FormatoDoVisual(c, atributos->visual, geometria->depth);
        if (!f.valido() || l <= 0 || a <= 0 || !Le(c, janela, f, x, y, l, a, &recorte))
            return 2;
        return GravaPpm(recorte, argv[4]) ? 0 : 3;
    }
    const int rc = Olha(c, raiz, janela, argv[3], argc == 5 ? argv[4] : "", nullptr);
    xcb_disconnect(c);
    return rc;
}
