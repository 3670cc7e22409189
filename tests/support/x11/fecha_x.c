/* Asks the X server's windows to close the ways tools and window managers do
 * without a time stamp of their own (time 0, "now"):
 *
 *   pdv-fecha-x net <window>   _NET_CLOSE_WINDOW to the root window, as
 *                              `wmctrl -c` asks the window manager;
 *   pdv-fecha-x wm <window>    WM_PROTOCOLS / WM_DELETE_WINDOW to the window
 *                              itself, as simpler window managers send it.
 *
 * <window> in decimal or 0x hex (xdotool search prints decimal). Ends 0 once
 * the server has the message, 1 otherwise. */
#include <xcb/xcb.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static xcb_atom_t atomo(xcb_connection_t *c, const char *nome)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(nome), nome), NULL);
    xcb_atom_t a = r ? r->atom : XCB_ATOM_NONE;
    free(r);
    return a;
}

int main(int argc, char **argv)
{
    if (argc != 3 || (strcmp(argv[1], "net") != 0 && strcmp(argv[1], "wm") != 0)) {
        fprintf(stderr, "uso: %s net|wm <janela>\n", argv[0]);
        return 2;
    }
    char *fim = NULL;
    const unsigned long janela = strtoul(argv[2], &fim, 0);
    if (!fim || *fim || janela == 0) {
        fprintf(stderr, "janela inválida: %s\n", argv[2]);
        return 2;
    }
    int tela = 0;
    xcb_connection_t *c = xcb_connect(NULL, &tela);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "sem servidor X\n");
        return 1;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < tela && it.rem; ++i)
        xcb_screen_next(&it);
    const xcb_window_t raiz = it.data->root;

    xcb_client_message_event_t m;
    memset(&m, 0, sizeof m);
    m.response_type = XCB_CLIENT_MESSAGE;
    m.format = 32;
    m.window = (xcb_window_t)janela;
    xcb_void_cookie_t envio;
    if (strcmp(argv[1], "net") == 0) {
        /* time 0, source 0: what wmctrl -c puts in it. */
        m.type = atomo(c, "_NET_CLOSE_WINDOW");
        envio = xcb_send_event_checked(c, 0, raiz,
                                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                       (const char *)&m);
    } else {
        m.type = atomo(c, "WM_PROTOCOLS");
        m.data.data32[0] = atomo(c, "WM_DELETE_WINDOW");
        m.data.data32[1] = XCB_CURRENT_TIME;
        envio = xcb_send_event_checked(c, 0, (xcb_window_t)janela, XCB_EVENT_MASK_NO_EVENT, (const char *)&m);
    }
    xcb_generic_error_t *erro = xcb_request_check(c, envio);
    if (erro) {
        fprintf(stderr, "o servidor X recusou a mensagem (erro %d)\n", erro->error_code);
        free(erro);
        xcb_disconnect(c);
        return 1;
    }
    xcb_disconnect(c);
    return 0;
}
