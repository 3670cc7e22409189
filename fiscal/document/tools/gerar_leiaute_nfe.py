#!/usr/bin/env python3
"""Builds NFeLeiauteTabela.cpp, the layout table the NF-e reader checks a
document against: the simple type of every decimal, date and date-time field
of infNFe and the names the groups of the totals may hold.

Usage: gerar_leiaute_nfe.py PASTA_DOS_SCHEMAS SAIDA.cpp

PASTA_DOS_SCHEMAS holds PL_009_V4 (layouts 3.10 and 4.00) and PL_010_V1.30
(4.00 with the IBS/CBS groups). A field is keyed by its path from infNFe
("total/ICMSTot/vNF") with its type in layout 3.10 (documents below 4.00)
and in 4.00, the union of both 4.00 packages: a field typed differently by
them accepts either type.
"""
import re
import sys
import xml.etree.ElementTree as ET

XS = "{http://www.w3.org/2001/XMLSchema}"

# The simple types checked, with what the message says a value must be.
DESCRICOES = {
    "TDec_0104v": "um número sem sinal de 1 dígito inteiro e até 4 decimais",
    "TDec_0204v": "um número sem sinal de até 2 dígitos inteiros e até 4 decimais",
    "TDec_0302a04": "um número sem sinal de até 3 dígitos inteiros e de 2 a 4 decimais",
    "TDec_0302a04Opc": "um número maior que zero de até 3 dígitos inteiros e de 2 a 4 decimais",
    "TDec_0302Max100": "um número de 0 a 100 com 2 decimais",
    "TDec_0304Max100": "um número de 0 a 100 com 4 decimais",
    "TDec_03v00a04Max100Opc": "um número maior que zero, até 100, com até 4 decimais",
    "TDec_0302a04Max100": "um número de 0 a 100 com de 2 a 4 decimais",
    "TDec_0803v": "um número sem sinal de até 8 dígitos inteiros e até 3 decimais",
    "TDec_1104": "um número sem sinal de até 11 dígitos inteiros com 4 decimais",
    "TDec_1104v": "um número sem sinal de até 11 dígitos inteiros e até 4 decimais",
    "TDec_1104Opc": "um número maior que zero de até 11 dígitos inteiros com 4 decimais",
    "TDec_1110v": "um número sem sinal de até 11 dígitos inteiros e até 10 decimais",
    "TDec_1203": "um número sem sinal de até 12 dígitos inteiros com 3 decimais",
    "TDec_1204": "um número sem sinal de até 12 dígitos inteiros com 4 decimais",
    "TDec_1204v": "um número sem sinal de até 12 dígitos inteiros e até 4 decimais",
    "TDec_1204Opc": "um número maior que zero de até 12 dígitos inteiros e até 4 decimais",
    "TDec_1204temperatura": "um número maior que zero de até 12 dígitos inteiros com 4 decimais",
    "TDec_1302": "um número sem sinal de até 13 dígitos inteiros com 2 decimais",
    "TDec_1302Opc": "um número maior que zero de até 13 dígitos inteiros com 2 decimais",
    "TDec1104RTC": "um número sem sinal de até 11 dígitos inteiros com 4 decimais",
    "TDec_1104OpRTC": "um número maior que zero de até 11 dígitos inteiros com 4 decimais",
    "TDec1302RTC": "um número sem sinal de até 13 dígitos inteiros com 2 decimais",
    "TDec_0302_04RTC": "um número sem sinal de até 3 dígitos inteiros e de 2 a 4 decimais",
    "TDateTimeUTC": "uma data e hora AAAA-MM-DDThh:mm:ss com o fuso (-03:00), sem frações de segundo",
    "TData": "uma data AAAA-MM-DD",
}


class Esquema:
    def __init__(self, arquivo):
        self.tipos_complexos = {}
        self.tipos_simples = {}
        self.raiz = None
        self._carregar(arquivo, set())

    def _carregar(self, arquivo, vistos):
        if arquivo in vistos:
            return
        vistos.add(arquivo)
        raiz = ET.parse(arquivo).getroot()
        pasta = arquivo.rsplit("/", 1)[0]
        for inc in raiz.findall(XS + "include"):
            self._carregar(pasta + "/" + inc.get("schemaLocation"), vistos)
        for t in raiz.findall(XS + "complexType"):
            self.tipos_complexos[t.get("name")] = t
        for t in raiz.findall(XS + "simpleType"):
            self.tipos_simples[t.get("name")] = t
        if arquivo.endswith("leiauteNFe_v4.00.xsd") or arquivo.endswith("leiauteNFe_v3.10.xsd"):
            self.raiz = raiz

    def tipo_checado(self, elemento):
        """The checked simple type of a leaf, following restriction chains."""
        nome = elemento.get("type")
        simples = elemento.find(XS + "simpleType")
        while True:
            if nome is not None:
                nome = nome.split(":")[-1]
                if nome in DESCRICOES:
                    return nome
                simples = self.tipos_simples.get(nome)
                nome = None
            if simples is None:
                return None
            restricao = simples.find(XS + "restriction")
            if restricao is None:
                return None
            if restricao.findall(XS + "pattern") and restricao.get("base", "").split(":")[-1] not in DESCRICOES:
                # A pattern of its own that no checked type names.
                base = restricao.get("base", "").split(":")[-1]
                if base.startswith("TDec") or base == "decimal":
                    raise SystemExit("tipo decimal sem descrição em " + ET.tostring(simples, encoding="unicode")[:200])
                return None
            nome = restricao.get("base")
            simples = None


def conteudo(esquema, tipo):
    """The element and attribute declarations a complex type holds."""
    elementos, atributos = [], []

    def andar(no):
        for filho in no:
            if filho.tag == XS + "element":
                elementos.append(filho)
            elif filho.tag in (XS + "sequence", XS + "choice", XS + "all"):
                andar(filho)
            elif filho.tag == XS + "attribute":
                atributos.append(filho)
            elif filho.tag in (XS + "complexContent", XS + "simpleContent"):
                for ext in filho:
                    base = ext.get("base", "").split(":")[-1]
                    if base in esquema.tipos_complexos:
                        e, a = conteudo(esquema, esquema.tipos_complexos[base])
                        elementos.extend(e)
                        atributos.extend(a)
                    andar(ext)

    andar(tipo)
    return elementos, atributos


def caminhos(esquema):
    """{path: checked type, "" or "*" for a group} of every element under infNFe."""
    tnfe = esquema.tipos_complexos["TNFe"]
    infnfe = next(e for e in tnfe.iter(XS + "element") if e.get("name") == "infNFe")
    saida = {}

    def visitar(elemento, caminho, profundidade):
        if profundidade > 20:
            raise SystemExit("tipo recursivo em " + caminho)
        tipo_complexo = elemento.find(XS + "complexType")
        nome_tipo = (elemento.get("type") or "").split(":")[-1]
        if tipo_complexo is None and nome_tipo in esquema.tipos_complexos:
            tipo_complexo = esquema.tipos_complexos[nome_tipo]
        if elemento.get("ref"):
            return
        if tipo_complexo is None:
            saida[caminho] = esquema.tipo_checado(elemento) or ""
            return
        saida[caminho] = "*"
        filhos, _ = conteudo(esquema, tipo_complexo)
        for f in filhos:
            if f.get("ref"):
                continue
            visitar(f, caminho + "/" + f.get("name"), profundidade + 1)

    filhos, _ = conteudo(esquema, infnfe.find(XS + "complexType"))
    for f in filhos:
        visitar(f, f.get("name"), 1)
    return saida


def tabela(pasta, pacote, versao):
    return caminhos(Esquema("%s/%s/leiauteNFe_v%s.xsd" % (pasta, pacote, versao)))


def padrao(esquema_pasta, nome):
    """The pattern of a checked type in the 4.00 packages; the 3.10 types are
    the same or narrower (TDec_0302a04Max100 left out 0)."""
    for pacote in ("PL_010_V1.30", "PL_009_V4"):
        for arquivo in ("tiposBasico_v4.00.xsd", "DFeTiposBasicos_v1.00.xsd"):
            try:
                raiz = ET.parse("%s/%s/%s" % (esquema_pasta, pacote, arquivo)).getroot()
            except FileNotFoundError:
                continue
            for t in raiz.findall(XS + "simpleType"):
                if t.get("name") == nome:
                    padroes = [p.get("value") for p in t.iter(XS + "pattern")]
                    if len(padroes) != 1:
                        raise SystemExit("tipo %s com %d padrões" % (nome, len(padroes)))
                    return padroes[0]
    raise SystemExit("tipo não encontrado: " + nome)


def literal(texto):
    return '"' + texto.replace("\\", "\\\\").replace('"', '\\"') + '"'


def main():
    pasta, saida = sys.argv[1], sys.argv[2]
    t310 = tabela(pasta, "PL_009_V4", "3.10")
    t400a = tabela(pasta, "PL_009_V4", "4.00")
    t400b = tabela(pasta, "PL_010_V1.30", "4.00")

    def tipos_de(tabelas):
        campos = {}
        for t in tabelas:
            for caminho, tipo in t.items():
                tipos = campos.setdefault(caminho, [])
                if tipo not in tipos:
                    tipos.append(tipo)
        for caminho, tipos in campos.items():
            if len(tipos) > 1 and ("" in tipos or "*" in tipos):
                raise SystemExit("campo de naturezas diferentes nos pacotes: " + caminho)
        return {c: "|".join(t) for c, t in campos.items()}

    v310 = tipos_de([t310])
    v400 = tipos_de([t400a, t400b])
    linhas = []
    for caminho in sorted(set(v310) | set(v400)):
        a, b = v310.get(caminho), v400.get(caminho)
        # Only what the reader checks: typed fields, and every path of the totals.
        if all(x in (None, "", "*") for x in (a, b)) and not caminho.startswith("total/"):
            continue
        linhas.append("    {%s, %s, %s}," % (literal(caminho), literal(a) if a is not None else "nullptr",
                                             literal(b) if b is not None else "nullptr"))

    usados = set()
    for t in (t310, t400a, t400b):
        usados.update(x for x in t.values() if x not in ("", "*"))
    tipos = []
    for nome in sorted(usados):
        p = padrao(pasta, nome)
        re.compile(p)
        tipos.append("    {%s, %s, %s}," % (literal(nome), literal(p), literal(DESCRICOES[nome])))

    with open(saida, "w", encoding="utf-8") as f:
        f.write("// Generated by fiscal/document/tools/gerar_leiaute_nfe.py from the official\n"
                "// NF-e schemas (PL_009_V4 and PL_010_V1.30); do not edit by hand.\n\n"
                "#include \"fiscal/document/NFeLeiaute.h\"\n\n"
                "namespace leiaute_nfe {\n\n"
                "const TipoLeiaute kTipos[] = {\n")
        f.write("\n".join(tipos))
        f.write("\n};\nconst int kQuantidadeTipos = int(sizeof(kTipos) / sizeof(kTipos[0]));\n\n"
                "const CampoLeiaute kCampos[] = {\n")
        f.write("\n".join(linhas))
        f.write("\n};\nconst int kQuantidadeCampos = int(sizeof(kCampos) / sizeof(kCampos[0]));\n\n"
                "} // namespace leiaute_nfe\n")


if __name__ == "__main__":
    main()
