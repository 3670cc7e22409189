// Checks ctest's own view of the suite (ctest --show-only=json-v1): every
// fixture a test program names reaches each of its tests, and the server's
// start and stop are the set-up and clean-up of the "fbserver" fixture.
// A list of fixtures once reached the tests as its first name only, and the
// server tests then ran after the server had stopped.
// The test command runs it before the suite (a test of the suite would run
// ctest inside ctest, which rewrites the running one's log).
// Usage: ctest --show-only=json-v1 | pdv_fixtures_dos_testes <program=fixture,... list>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: ctest --show-only=json-v1 | " << argv[0] << " <expected list>\n";
        return 2;
    }
    std::map<std::string, std::set<std::string>> esperado;
    {
        std::ifstream f(argv[1]);
        std::string linha;
        while (std::getline(f, linha)) {
            const auto igual = linha.find('=');
            if (igual == std::string::npos)
                continue;
            auto &fx = esperado[linha.substr(0, igual)];
            std::string resto = linha.substr(igual + 1);
            for (std::size_t i = 0; i <= resto.size();) {
                const auto virgula = std::min(resto.find(',', i), resto.size());
                if (virgula > i)
                    fx.insert(resto.substr(i, virgula - i));
                i = virgula + 1;
            }
        }
    }
    if (esperado.empty()) {
        std::cerr << "no test program listed in " << argv[1] << "\n";
        return 1;
    }

    const std::string texto{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    const auto json = nlohmann::json::parse(texto, nullptr, false);
    if (json.is_discarded() || !json.contains("tests")) {
        std::cerr << "ctest's listing is not the JSON expected\n";
        return 1;
    }

    int erros = 0;
    auto erro = [&](const std::string &m) {
        std::cerr << m << "\n";
        ++erros;
    };
    std::set<std::string> vistos;
    bool inicio = false, fim = false;
    for (const auto &t : json["tests"]) {
        const std::string nome = t.value("name", "");
        std::map<std::string, std::set<std::string>> fixtures;
        for (const auto &p : t.value("properties", nlohmann::json::array())) {
            const std::string pn = p.value("name", "");
            if (pn.rfind("FIXTURES_", 0) == 0 && p.contains("value"))
                for (const auto &v : p["value"])
                    fixtures[pn].insert(v.get<std::string>());
        }
        if (nome == "start_firebird_server")
            inicio = fixtures["FIXTURES_SETUP"].count("fbserver") > 0;
        if (nome == "stop_firebird_server")
            fim = fixtures["FIXTURES_CLEANUP"].count("fbserver") > 0;
        if (!t.contains("command") || t["command"].empty())
            continue;
        std::string programa = t["command"][0].get<std::string>();
        programa = programa.substr(programa.find_last_of('/') + 1);
        const auto e = esperado.find(programa);
        if (e == esperado.end())
            continue;
        vistos.insert(programa);
        for (const auto &f : e->second)
            if (!fixtures["FIXTURES_REQUIRED"].count(f))
                erro(nome + " (" + programa + ") lacks the fixture " + f);
    }
    if (!inicio)
        erro("start_firebird_server is not the set-up of the fixture fbserver");
    if (!fim)
        erro("stop_firebird_server is not the clean-up of the fixture fbserver");
    for (const auto &[programa, _] : esperado)
        if (!vistos.count(programa))
            erro("no test of " + programa + " is listed by ctest");
    if (erros)
        return 1;
    std::cout << json["tests"].size() << " tests: the fixtures of " << vistos.size()
              << " test programs reach each of their tests\n";
    return 0;
}
