#!/usr/bin/env python3
"""Builds MensagensLeiauteTabela.cpp, the layout table the readers of the
authority's messages check an answer against: the authorization protocol
(protNFe), the answers to a send, a receipt query, a consultation and a
status query, the events (evento, envEvento, retEvento, retEnvEvento,
procEventoNFe, the cancellation details) and the voiding (inutNFe,
retInutNFe, ProcInutNFe).

Usage: gerar_leiaute_mensagens.py PASTA_DOS_SCHEMAS SAIDA.cpp

Every field and attribute with a simple type is keyed by its path from the
message's root element ("retEvento/infEvento/nProt"); its type becomes one
regular expression holding all of the type's facets (patterns, enumeration,
lengths) and whether the schema collapses its blanks first. A message inside
another one that is itself a root here (a protNFe inside retConsSitNFe, an
evento inside procEventoNFe) is described once, under its own root: the
checker starts a path anew there. Where the packages type a field
differently either type is accepted.
"""
import os
import re
import sys
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The schema set of a file with its includes, and what a complex type holds.
from gerar_leiaute_nfe import XS, Esquema, conteudo  # noqa: E402

PACOTES = ("PL_009_V4", "PL_010_V1.30")

# (schema file, complex type, root element name, event type). An event
# type's own schema gives only the details of that type (detEvento), which
# are checked under that type alone.
RAIZES = [
    ("leiauteNFe_v4.00.xsd", "TProtNFe", "protNFe"),
    ("leiauteNFe_v4.00.xsd", "TRetEnviNFe", "retEnviNFe"),
    ("leiauteNFe_v4.00.xsd", "TRetConsReciNFe", "retConsReciNFe"),
    ("leiauteConsSitNFe_v4.00.xsd", "TRetConsSitNFe", "retConsSitNFe"),
    ("leiauteConsStatServ_v4.00.xsd", "TRetConsStatServ", "retConsStatServ"),
    ("leiauteEvento_v1.00.xsd", "TEvento", "evento"),
    ("leiauteEventoCancNFe_v1.00.xsd", "TEvento", "evento", "110111"),
    ("leiauteEventoCancSubst_v1.00.xsd", "TEvento", "evento", "110112"),
    ("leiauteEvento_v1.00.xsd", "TRetEvento", "retEvento"),
    ("leiauteEvento_v1.00.xsd", "TEnvEvento", "envEvento"),
    ("leiauteEvento_v1.00.xsd", "TRetEnvEvento", "retEnvEvento"),
    ("leiauteEvento_v1.00.xsd", "TProcEvento", "procEventoNFe"),
    ("leiauteInutNFe_v4.00.xsd", "TInutNFe", "inutNFe"),
    ("leiauteInutNFe_v4.00.xsd", "TRetInutNFe", "retInutNFe"),
    ("leiauteInutNFe_v4.00.xsd", "TProcInutNFe", "ProcInutNFe"),
]
NOMES_RAIZ = {r[2] for r in RAIZES}
DETALHE = "evento/infEvento/detEvento"

# What a field of a named type must hold, said to the user. The texts keep
# clear of the words the sale reads as a rejection by the authority.
DESCRICOES = {
    "TAmb": "1 (produção) ou 2 (homologação)",
    "TChNFe": "uma chave de acesso de 44 caracteres",
    "TCnpj": "um CNPJ de 14 caracteres",
    "TCnpjOpc": "um CNPJ de 14 caracteres",
    "TCpf": "um CPF de 11 dígitos",
    "TCodUfIBGE": "o código IBGE de um estado",
    "TCOrgaoIBGE": "o código IBGE de um estado, 90 (SUFRAMA), 91 (Ambiente Nacional) ou 92",
    "TDateTimeUTC": "uma data e horário AAAA-MM-DDThh:mm:ss com o fuso (-03:00), sem frações de segundo",
    "TJust": "um texto de 15 a 255 caracteres sem espaços nas pontas",
    "TMod": "o modelo 55 (NF-e) ou 65 (NFC-e)",
    "TMotivo": "um texto de 1 a 255 caracteres sem espaços nas pontas",
    "TNF": "um número de 1 a 999999999",
    "TProt": "um número de protocolo de 15 (ou 17) dígitos",
    "TSerie": "uma série de 0 a 999",
    "TStat": "um código de situação de 3 dígitos",
    "TString": "um texto sem espaços nas pontas",
    "TVerAplic": "um texto de 1 a 20 caracteres sem espaços nas pontas",
    "Tano": "o ano com 2 dígitos",
    "TRec": "um número de recibo de 15 dígitos",
    "TVerNFe": "a versão 4.00",
    "TVerConsSitNFe": "a versão 4.00",
    "TVerConsStatServ": "a versão 4.00",
    "TVerInutNFe": "a versão 4.00",
    "TVerEvento": "a versão 1.00",
    "TVerEnvEvento": "a versão 1.00",
    "TVerCancNFe": "a versão 1.00",
    "TCodMunIBGE": "o código IBGE de um município",
    "TIe": "uma inscrição estadual",
    "TCnpjVar": "um CNPJ",
    "TMed": "um número de segundos",
    "xs:dateTime": "uma data e horário AAAA-MM-DDThh:mm:ss, com ou sem o fuso",
    "xs:base64Binary": "um texto em base64",
    }

# The lexical forms of the built-in types a field of these messages has.
EMBUTIDOS = {
    "dateTime": r"-?[0-9]{4,}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?(Z|[+\-][0-9]{2}:[0-9]{2})?",
    "base64Binary": r"(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?",
}

# Anonymous types, by their one pattern.
DESCRICOES_PADRAO = {
    "[0-9]{6}": "um código de 6 dígitos",
    "[1-9][0-9]{0,1}": "um número de 1 a 99",
    "[0-9]{1,15}": "um número de até 15 dígitos",
    "ID[0-9]{15}": "\"ID\" seguido de 15 dígitos",
    "ID[0-9]{12}[0-9A-Z]{12}[0-9]{28}": "\"ID\", o tipo do evento, a chave de acesso e a sequência (54 caracteres)",
    "ID[0-9]{4}[0-9A-Z]{12}[0-9]{25}": "\"ID\", estado, ano, CNPJ, modelo, série e a faixa de números (43 caracteres)",
    "ID[0-9]{41}": "\"ID\", estado, ano, CNPJ, modelo, série e a faixa de números (43 caracteres)",
    "1\\.00": "a versão 1.00",
    "4\\.00": "a versão 4.00",
    "ID[0-9]{52}": "\"ID\", o tipo do evento, a chave de acesso e a sequência (54 caracteres)",
    "[0-9]{1,4}": "um número de até 4 dígitos",
    "[1-9]{1}\\.[0-9]{2}": "a versão 1.00",
}
PADRAO_TEXTO = "[!-ÿ]{1}[ -ÿ]*[!-ÿ]{1}|[!-ÿ]{1}"


def local(nome):
    return (nome or "").split(":")[-1]


def embutido(nome):
    return nome is not None and nome.startswith("xs:")


class Tipo:
    """A simple type as one expression: the patterns of each level (any of
    a level's own), the enumeration of the level nearest the field, the
    lengths, and the built-in it comes from."""

    def __init__(self, esquema, nome=None, simples=None):
        self.nome = nome
        self.niveis = []
        self.enumeracao = None
        self.minimo = self.maximo = None
        self.base = None
        while True:
            if nome is not None:
                if embutido(nome):
                    self.base = local(nome)
                    break
                simples = esquema.tipos_simples.get(local(nome))
                if simples is None:
                    raise SystemExit("tipo simples não encontrado: " + nome)
                nome = None
            r = simples.find(XS + "restriction")
            if r is None:
                raise SystemExit("tipo simples sem restrição: " + ET.tostring(simples, encoding="unicode")[:200])
            padroes = [p.get("value") for p in r.findall(XS + "pattern")]
            if padroes:
                self.niveis.append(padroes)
            valores = [e.get("value") for e in r.findall(XS + "enumeration")]
            if valores and self.enumeracao is None:
                self.enumeracao = valores
            for faceta, atributo in (("minLength", "minimo"), ("maxLength", "maximo"), ("length", None)):
                f = r.find(XS + faceta)
                if f is None:
                    continue
                v = int(f.get("value"))
                if atributo is None:
                    self.minimo = v if self.minimo is None else max(self.minimo, v)
                    self.maximo = v if self.maximo is None else min(self.maximo, v)
                elif atributo == "minimo":
                    self.minimo = v if self.minimo is None else max(self.minimo, v)
                else:
                    self.maximo = v if self.maximo is None else min(self.maximo, v)
            base = r.get("base")
            interno = r.find(XS + "simpleType")
            if base is None and interno is not None:
                simples = interno
                continue
            nome = base

    def colapsa(self):
        return self.base in ("token", "NMTOKEN", "ID", "NCName", "Name", "language")

    def expressao(self):
        partes = []
        for padroes in self.niveis:
            partes.append("(?=(?:%s)\\z)" % "|".join("(?:%s)" % p for p in padroes))
        if self.enumeracao is not None:
            partes.append("(?=(?:%s)\\z)" % "|".join(re.escape(v) for v in self.enumeracao))
        if self.minimo is not None or self.maximo is not None:
            partes.append("(?=[\\s\\S]{%d,%s}\\z)" % (self.minimo or 0, "" if self.maximo is None else self.maximo))
        if not self.niveis and self.base in EMBUTIDOS:
            partes.append("(?=(?:%s)\\z)" % EMBUTIDOS[self.base])
        return "\\A" + "".join(partes) if partes else None

    def descricao(self, caminho):
        if self.nome and not embutido(self.nome) and local(self.nome) in DESCRICOES:
            return DESCRICOES[local(self.nome)]
        if self.nome and embutido(self.nome) and self.nome in DESCRICOES:
            return DESCRICOES[self.nome]
        if self.enumeracao is not None:
            if len(self.enumeracao) == 1:
                return "\"%s\"" % self.enumeracao[0]
            return "um destes códigos: " + ", ".join(self.enumeracao)
        proprios = [n for n in self.niveis if n != [PADRAO_TEXTO]]
        if len(proprios) == 1 and len(proprios[0]) == 1 and proprios[0][0] in DESCRICOES_PADRAO:
            return DESCRICOES_PADRAO[proprios[0][0]]
        if len(proprios) == 1 and "T(20|21|22|23|[0-1]\\d)" in proprios[0][0]:
            return DESCRICOES["TDateTimeUTC"]
        if not proprios and self.niveis:
            return "um texto de %d a %d caracteres sem espaços nas pontas" % (self.minimo or 1, self.maximo or 255)
        if self.niveis:
            return "o padrão " + " e ".join("|".join(n) for n in self.niveis)
        if self.maximo is not None:
            return "um texto de %d a %d caracteres" % (self.minimo or 0, self.maximo)
        raise SystemExit("tipo sem descrição em %s: %s" % (caminho, self.nome))


def tipo_de(esquema, declaracao):
    """The Tipo of an element or attribute declaration, or None when it has
    none checked here (a group, a reference, an untyped value)."""
    nome = declaracao.get("type")
    simples = declaracao.find(XS + "simpleType")
    if simples is not None:
        return Tipo(esquema, simples=simples)
    if nome is None:
        return None
    if embutido(nome):
        return Tipo(esquema, nome=nome) if local(nome) in EMBUTIDOS else None
    if nome == "ds:DigestValueType":
        return Tipo(esquema, nome="xs:base64Binary")
    if local(nome) in esquema.tipos_simples:
        return Tipo(esquema, nome=nome)
    return None


def caminhos(esquema, tipo_raiz, raiz):
    saida = {}

    def atributos(decls, caminho):
        for a in decls:
            t = tipo_de(esquema, a)
            if t is not None and t.expressao():
                saida[caminho + "/@" + a.get("name")] = t

    def visitar(elemento, caminho, profundidade):
        if profundidade > 20:
            raise SystemExit("tipo recursivo em " + caminho)
        if elemento.get("ref"):
            return
        complexo = elemento.find(XS + "complexType")
        nome_tipo = local(elemento.get("type"))
        if complexo is None and nome_tipo in esquema.tipos_complexos:
            complexo = esquema.tipos_complexos[nome_tipo]
        if complexo is None:
            t = tipo_de(esquema, elemento)
            if t is not None and t.expressao():
                saida[caminho] = t
            return
        filhos, attrs = conteudo(esquema, complexo)
        atributos(attrs, caminho)
        for f in filhos:
            if f.get("ref"):
                continue
            # A message that is a root of its own is checked from there.
            if f.get("name") in NOMES_RAIZ:
                continue
            visitar(f, caminho + "/" + f.get("name"), profundidade + 1)

    filhos, attrs = conteudo(esquema, esquema.tipos_complexos[tipo_raiz])
    atributos(attrs, raiz)
    for f in filhos:
        if f.get("ref") or f.get("name") in NOMES_RAIZ:
            continue
        visitar(f, raiz + "/" + f.get("name"), 1)
    return saida


def literal(texto):
    return '"' + texto.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    pasta, arquivo_saida = sys.argv[1], sys.argv[2]
    campos = {}  # path -> [(expression, collapse, description)]
    for pacote in PACOTES:
        for arquivo, tipo, raiz, *evento in RAIZES:
            esquema = Esquema("%s/%s/%s" % (pasta, pacote, arquivo))
            for caminho, t in caminhos(esquema, tipo, raiz).items():
                if evento:
                    if not caminho.startswith(DETALHE + "/"):
                        continue
                    caminho = DETALHE + "@" + evento[0] + caminho[len(DETALHE):]
                chave = (t.expressao(), t.colapsa(), t.descricao(caminho))
                re.compile(chave[0].replace("\\A", "^").replace("\\z", "$"))
                tipos = campos.setdefault(caminho, [])
                if chave not in tipos:
                    tipos.append(chave)

    tipos = []
    indice = {}
    linhas = []
    for caminho in sorted(campos):
        numeros = []
        for chave in campos[caminho]:
            if chave not in indice:
                indice[chave] = len(tipos)
                tipos.append(chave)
            numeros.append(str(indice[chave]))
        if len(numeros) > 3:
            raise SystemExit("mais de três tipos em " + caminho)
        numeros += ["-1"] * (3 - len(numeros))
        linhas.append("    {%s, {%s}}," % (literal(caminho), ", ".join(numeros)))

    with open(arquivo_saida, "w", encoding="utf-8") as f:
        f.write("// Generated by fiscal/document/tools/gerar_leiaute_mensagens.py from the official\n"
                "// NF-e schemas (PL_009_V4 and PL_010_V1.30); do not edit by hand.\n\n"
                "#include \"fiscal/document/MensagensLeiaute.h\"\n\n"
                "namespace leiaute_mensagens {\n\n"
                "const TipoMensagem kTipos[] = {\n")
        for expressao, colapsa, descricao in tipos:
            f.write("    {%s, %s, %s},\n" % (literal(expressao), "true" if colapsa else "false", literal(descricao)))
        f.write("};\nconst int kQuantidadeTipos = int(sizeof(kTipos) / sizeof(kTipos[0]));\n\n"
                "const CampoMensagem kCampos[] = {\n")
        f.write("\n".join(linhas))
        f.write("\n};\nconst int kQuantidadeCampos = int(sizeof(kCampos) / sizeof(kCampos[0]));\n\n"
                "} // namespace leiaute_mensagens\n")


if __name__ == "__main__":
    main()
