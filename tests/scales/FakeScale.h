#pragma once
// A scripted scale on the far end of a pseudo-terminal. The driver opens the
// slave by its path; a thread on the master answers each request (the bytes
// received up to the trigger) with the next scripted answer, or with the
// answer given for every request.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

class FakeScale {
public:
    // Pieces of one answer, written with a pause between them.
    struct Resposta {
        std::vector<QByteArray> partes;
        int pausaEntrePartesMs = 0;
    };

    FakeScale()
    {
        termios t {};
        cfmakeraw(&t);
        char nome[256] = {};
        if (::openpty(&m_master, &m_slave, nome, &t, nullptr) != 0)
            throw std::runtime_error("openpty falhou");
        m_caminho = QString::fromLocal8Bit(nome);
        // A full line must not block the scale's thread for good.
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_thread = std::thread([this] { executa(); });
    }
    ~FakeScale()
    {
        m_parar = true;
        m_thread.join();
        ::close(m_master);
        ::close(m_slave);
    }

    QString caminho() const { return m_caminho; }
    // Bytes that end a request (empty: any bytes do).
    void setGatilho(const QByteArray &g) { std::lock_guard l(m_mutex); m_gatilho = g; }
    // The same answer to every request (empty: stay silent).
    void responderSempre(const QByteArray &r) { std::lock_guard l(m_mutex); m_sempre = Resposta{{r}, 0}; }
    void responderSempre(const Resposta &r) { std::lock_guard l(m_mutex); m_sempre = r; }
    // Answers used once each, before the fixed one.
    void enfileirar(const Resposta &r) { std::lock_guard l(m_mutex); m_fila.push_back(r); }
    void silenciar() { std::lock_guard l(m_mutex); m_sempre = Resposta{}; m_fila.clear(); }
    // Unsolicited bytes, as a scale that sends by itself.
    void enviar(const QByteArray &b) { escreve(b); }
    // Unsolicited bytes sent by the scale's thread after `atrasoMs`, in
    // pieces: the caller goes on reading meanwhile.
    void enviarDepois(const Resposta &r, int atrasoMs = 0)
    {
        std::lock_guard l(m_mutex);
        m_depois = r;
        m_quandoDepois = std::chrono::steady_clock::now() + std::chrono::milliseconds(atrasoMs);
        m_temDepois = true;
    }
    // A scale that sends `frame` every `intervaloMs` until told otherwise.
    void transmitir(const QByteArray &frame, int intervaloMs)
    {
        std::lock_guard l(m_mutex);
        m_transmissao = frame;
        m_intervalo = std::chrono::milliseconds(intervaloMs);
        m_proxima = std::chrono::steady_clock::now();
    }
    void pararTransmissao() { std::lock_guard l(m_mutex); m_transmissao.clear(); }

    QByteArray recebido() const { std::lock_guard l(m_mutex); return m_recebido; }
    int pedidos() const { return m_pedidos; }
    bool aguardaPedidos(int n, int ms = 5000)
    {
        std::unique_lock l(m_mutex);
        return m_cv.wait_for(l, std::chrono::milliseconds(ms), [&] { return m_pedidos >= n; });
    }

private:
    void escreve(const QByteArray &b)
    {
        qsizetype feito = 0;
        while (feito < b.size()) {
            const ssize_t n = ::write(m_master, b.constData() + feito, size_t(b.size() - feito));
            if (n > 0)
                feito += n;
            else if (m_parar)
                return;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The scheduled unsolicited sends whose time has come.
    void enviaAgendados()
    {
        const auto agora = std::chrono::steady_clock::now();
        QByteArray frame;
        Resposta depois;
        {
            std::lock_guard l(m_mutex);
            if (!m_transmissao.isEmpty() && agora >= m_proxima) {
                frame = m_transmissao;
                m_proxima = agora + m_intervalo;
            }
            if (m_temDepois && agora >= m_quandoDepois) {
                depois = m_depois;
                m_temDepois = false;
            }
        }
        if (!frame.isEmpty())
            escreve(frame);
        escrevePartes(depois);
    }
    void escrevePartes(const Resposta &r)
    {
        for (size_t i = 0; i < r.partes.size(); ++i) {
            if (i > 0 && r.pausaEntrePartesMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(r.pausaEntrePartesMs));
            escreve(r.partes[i]);
        }
    }
    void executa()
    {
        QByteArray pendente;
        while (!m_parar) {
            enviaAgendados();
            pollfd p {m_master, POLLIN, 0};
            if (::poll(&p, 1, 2) <= 0 || !(p.revents & POLLIN))
                continue;
            char buf[256];
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                continue;
            Resposta r;
            bool responde = false;
            {
                std::lock_guard l(m_mutex);
                m_recebido.append(buf, n);
                pendente.append(buf, n);
                if (m_gatilho.isEmpty() || pendente.contains(m_gatilho)) {
                    pendente.clear();
                    ++m_pedidos;
                    responde = true;
                    if (!m_fila.empty()) {
                        r = m_fila.front();
                        m_fila.pop_front();
                    } else {
                        r = m_sempre;
                    }
                }
            }
            m_cv.notify_all();
            if (responde)
                escrevePartes(r);
        }
    }

    int m_master = -1, m_slave = -1;
    QString m_caminho;
    std::thread m_thread;
    std::atomic<bool> m_parar {false};
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    QByteArray m_gatilho;
    Resposta m_sempre;
    std::deque<Resposta> m_fila;
    QByteArray m_recebido;
    std::atomic<int> m_pedidos {0};
    Resposta m_depois;
    bool m_temDepois = false;
    std::chrono::steady_clock::time_point m_quandoDepois;
    QByteArray m_transmissao;
    std::chrono::milliseconds m_intervalo {0};
    std::chrono::steady_clock::time_point m_proxima;
};
