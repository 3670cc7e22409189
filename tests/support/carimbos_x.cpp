// What the X server saw, by its own clock, while a window closes over
// another: the keys typed to either and the moment the closing one went.
// A scene's sleeps run on a busy machine's clock; these stamps are the X
// server's, the very clock the program reads its keys' times from.
//
// Usage: pdv-carimbos-x <window that closes> <window beneath> <seconds>
// Prints, one line each as it happens, then ends after <seconds>:
//   pronto                 watching (printed once the server took the requests)
//   tecla <ms> <window>    a key pressed, sent to that window
//   fechou                 the closing window was unmapped or destroyed
//   sumiu <ms>             the pointer left it for the window beneath it: the
//                          moment the server took it off the screen (the
//                          pointer must be over it when it goes)
// Window ids are decimal, as xdotool gives them.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <vector>

namespace {

struct Liberador {
    void operator()(void *p) const { std::free(p); }
};
template <typename T> using Resposta = std::unique_ptr<T, Liberador>;

// The window that holds `janela` (a window manager's frame), or none under
// the root.
xcb_window_t Moldura(xcb_connection_t *c, xcb_window_t janela)
{
    Resposta<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, janela), nullptr));
    if (!r || r->parent == r->root)
        return XCB_NONE;
    return r->parent;
}

bool Seleciona(xcb_connection_t *c, xcb_window_t janela, uint32_t eventos)
{
    // Added to what the window already asks for itself, never in its place:
    // another client's selection is its own.
    Resposta<xcb_generic_error_t> erro(
        xcb_request_check(c, xcb_change_window_attributes_checked(c, janela, XCB_CW_EVENT_MASK, &eventos)));
    return !erro;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "uso: %s <janela que fecha> <janela de baixo> <segundos>\n", argv[0]);
        return 2;
    }
    const auto fecha = xcb_window_t(std::strtoul(argv[1], nullptr, 10));
    const auto baixo = xcb_window_t(std::strtoul(argv[2], nullptr, 10));
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "sem conexão com o servidor X\n");
        return 1;
    }
    constexpr uint32_t teclas = XCB_EVENT_MASK_KEY_PRESS;
    constexpr uint32_t entrada = XCB_EVENT_MASK_ENTER_WINDOW;
    if (!Seleciona(c, fecha, teclas | entrada | XCB_EVENT_MASK_STRUCTURE_NOTIFY) ||
        !Seleciona(c, baixo, teclas | entrada)) {
        std::fprintf(stderr, "janela %s ou %s não existe\n", argv[1], argv[2]);
        return 1;
    }
    // Under a window manager the pointer first falls into the closing
    // window's own frame, which stays a moment longer.
    for (xcb_window_t m : {Moldura(c, fecha), Moldura(c, baixo)})
        if (m != XCB_NONE)
            Seleciona(c, m, entrada);
    std::printf("pronto\n");
    std::fflush(stdout);

    bool fechou = false, sumiu = false;
    const int fd = xcb_get_file_descriptor(c);
    while (std::chrono::steady_clock::now() < fim) {
        xcb_generic_event_t *e = xcb_poll_for_event(c);
        if (!e) {
            if (xcb_connection_has_error(c))
                return 1;
            pollfd p{fd, POLLIN, 0};
            const auto resta = std::chrono::duration_cast<std::chrono::milliseconds>(fim - std::chrono::steady_clock::now());
            ::poll(&p, 1, int(std::max<long long>(0, std::min<long long>(resta.count(), 200))));
            continue;
        }
        Resposta<xcb_generic_event_t> evento(e);
        switch (e->response_type & 0x7f) {
        case XCB_KEY_PRESS: {
            const auto *k = reinterpret_cast<xcb_key_press_event_t *>(e);
            std::printf("tecla %u %u\n", k->time, k->event);
            break;
        }
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
            if (!fechou)
                std::printf("fechou\n");
            fechou = true;
            break;
        case XCB_ENTER_NOTIFY:
            if (fechou && !sumiu) {
                const auto *en = reinterpret_cast<xcb_enter_notify_event_t *>(e);
                std::printf("sumiu %u\n", en->time);
                sumiu = true;
            }
            break;
        default:
            break;
        }
        std::fflush(stdout);
    }
    xcb_disconnect(c);
    return 0;
}
