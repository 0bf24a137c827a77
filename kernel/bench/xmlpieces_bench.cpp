// The reader fed a document in small pieces beside the same document read
// whole: documents whose one token (a document type, an entity value, a
// name, a value or literal carried on from an entity's text) spans most of
// the input, a content model, a value of entity references or the digits
// of a character reference that span it, parameter entities expanded up to
// the expansion limit; long values of name characters (alone and in a
// settings file), start tags and attribute-list declarations with many
// attributes, default values of references, values whose entity's text
// holds '&', long enumerations, comments of the document type with many
// dashes, literals with many '?', instructions with long targets, and a
// start tag that an entity's text begins with many attributes after it, and
// long white space in the declarations and a tag, and declarations that a
// parameter entity's text begins, with many attributes, a long enumeration
// or a value of many references after it, and a long entity name before a
// value of many references; a long value with a skipped and an external
// parameter entity at its start, and a long declaration that an external
// parameter entity's text begins; many tags that an entity's text begins.
// Goal: fed in pieces, each costs a small constant times its whole read,
// and twice the document costs about twice as much.

#include "tools/xml/kuvxml.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Zarvik;

namespace {

enum Kind {
    Subset,
    EntityValue,
    ElementName,
    CarriedValue,
    CarriedLiteral,
    Model,
    References,
    Digits,
    Laughs,
    HexValue,
    Settings,
    Attributes,
    DefaultReferences,
    AmpersandText,
    Enumeration,
    AttlistMany,
    SubsetComment,
    QuestionLiterals,
    InstructionTarget,
    CarriedAttributes,
    WhiteSpace,
    CarriedDeclarations,
    EntityNameReferences,
    ResolvedAfterSkipped,
    ResolvedOpening,
    EntityTags
};

// Hex digits, name characters all, up to size.
std::string hexRun(size_t size)
{
    std::string s;
    s.reserve(size);
    for (size_t i = 0; i < size; ++i)
        s += "0123456789abcdef"[(i * 7 + i / 16) % 16];
    return s;
}

// The document of a kind, about kb KiB long (the laughs have their own size).
CkuvString document(int kind, int kb)
{
    const size_t size = size_t(kb) * 1024;
    std::string doc;
    switch (kind) {
    case Subset:
        doc = "<!DOCTYPE a [\n";
        for (int i = 0; doc.size() < size; ++i)
            doc += "<!ENTITY e" + std::to_string(i) + " \"v" + std::to_string(i) + "\">\n";
        doc += "]><a/>";
        break;
    case EntityValue:
        doc = "<!DOCTYPE a [<!ENTITY e \"" + std::string(size, 'v') + "\">]><a>&e;</a>";
        break;
    case ElementName:
        doc = "<" + std::string(size, 'n') + "/>";
        break;
    case CarriedValue:
        doc = "<!DOCTYPE a [<!ENTITY e '<b c=\"'>]><a>&e;" + std::string(size, 'v') + "\"/></a>";
        break;
    case CarriedLiteral:
        doc = "<!DOCTYPE a [<!ENTITY % p '<!ENTITY e \"'>%p;" + std::string(size, 't') + "\">]><a>&e;</a>";
        break;
    case Model:
        doc = "<!DOCTYPE a [<!ELEMENT a (b";
        while (doc.size() < size)
            doc += "|b";
        doc += ")>]><a/>";
        break;
    case References:
        doc = "<!DOCTYPE a [<!ENTITY e 'v'>]><a b=\"";
        while (doc.size() < size)
            doc += "&e;";
        doc += "\"/>";
        break;
    case Digits:
        doc = "<a>&#" + std::string(size, '0') + "65;</a>";
        break;
    case Laughs:
        // Each level holds ten references to the one below; the fifth
        // level's expansion runs past the limit.
        doc = "<!DOCTYPE a [<!ENTITY % l0 'hahahahahahahahahaha'>";
        for (int i = 1; i < 10; ++i) {
            doc += "<!ENTITY % l" + std::to_string(i) + " '";
            for (int k = 0; k < 10; ++k)
                doc += "%l" + std::to_string(i - 1) + ";";
            doc += "'>";
        }
        doc += "]><a/>";
        break;
    case HexValue:
        doc = "<a b=\"" + hexRun(size) + "\"/>";
        break;
    case Settings:
        doc = "<settings>\n<entry key=\"window/geometry\" value=\"01d9d0cb\"/>\n<entry key=\"plot/state\" value=\""
              + hexRun(size) + "\"/>\n<entry key=\"last\" value=\"1\"/>\n</settings>\n";
        break;
    case Attributes:
        doc = "<a";
        for (int i = 0; doc.size() < size; ++i)
            doc += " a" + std::to_string(i) + "=\"v\"";
        doc += "/>";
        break;
    case DefaultReferences:
        doc = "<!DOCTYPE a [<!ENTITY e 'v'><!ATTLIST a x CDATA \"";
        while (doc.size() < size)
            doc += "&e;";
        doc += "\">]><a/>";
        break;
    case AmpersandText:
        doc = "<!DOCTYPE a [<!ENTITY e '&#38;#38;'>]><a b=\"";
        while (doc.size() < size)
            doc += "&e;";
        doc += "\"/>";
        break;
    case Enumeration:
        doc = "<!DOCTYPE a [<!ATTLIST a x (v0";
        for (int i = 1; doc.size() < size; ++i)
            doc += "|v" + std::to_string(i);
        doc += ") 'v0'>]><a/>";
        break;
    case AttlistMany:
        doc = "<!DOCTYPE a [<!ATTLIST a";
        for (int i = 0; doc.size() < size; ++i)
            doc += " x" + std::to_string(i) + " CDATA 'v'";
        doc += ">]><a/>";
        break;
    case SubsetComment:
        doc = "<!DOCTYPE a [<!--";
        while (doc.size() < size)
            doc += " -x";
        doc += " -->]><a/>";
        break;
    case QuestionLiterals:
        doc = "<!DOCTYPE a SYSTEM \"";
        while (doc.size() < size)
            doc += "x?'";
        doc += "\"><a/>";
        break;
    case InstructionTarget:
        doc = "<a><?" + std::string(size / 2, 't') + " ";
        while (doc.size() < size)
            doc += "x?";
        doc += "?></a>";
        break;
    case CarriedAttributes:
        doc = "<!DOCTYPE a [<!ENTITY e \"<b\">]><a>&e;";
        for (int i = 0; doc.size() < size; ++i)
            doc += " a" + std::to_string(i) + "=\"v\"";
        doc += "/></a>";
        break;
    case WhiteSpace: {
        const std::string ws(size / 8, ' ');
        doc = "<?xml" + ws + "version='1.0'?><!DOCTYPE a" + ws + "[" + ws + "<!ATTLIST a" + ws + "x CDATA 'v'><!ENTITY e" + ws
              + "'v'>]><a b" + ws + "=" + ws + "'v'/>";
        break;
    }
    case CarriedDeclarations:
        doc = "<!DOCTYPE a [<!ENTITY % q 'v'><!ENTITY % d '<!ATTLIST a'><!ENTITY % n '<!ATTLIST b x (v'>"
              "<!ENTITY % g '<!ENTITY e \"'>%d;";
        for (int i = 0; doc.size() < size / 3; ++i)
            doc += " x" + std::to_string(i) + " CDATA 'v'";
        doc += ">%n;";
        for (int i = 0; doc.size() < 2 * size / 3; ++i)
            doc += "|v" + std::to_string(i);
        doc += ") 'v'>%g;";
        while (doc.size() < size)
            doc += "%q;";
        doc += "\">]><a>&e;</a>";
        break;
    case EntityNameReferences:
        doc = "<!DOCTYPE a [<!ENTITY % q 'v'><!ENTITY " + std::string(size / 2, 'n') + " '";
        while (doc.size() < size)
            doc += "%q;";
        doc += "'>]><a/>";
        break;
    case ResolvedAfterSkipped:
        doc = "<!DOCTYPE a [<!ENTITY % q SYSTEM 'q'><!ENTITY e 'a%u;b%q;" + hexRun(size) + "'>]><a/>";
        break;
    case ResolvedOpening:
        doc = "<!DOCTYPE a [<!ENTITY % r SYSTEM 'r'>%r;" + hexRun(size) + "'>]><a/>";
        break;
    case EntityTags:
        // Each reference's text begins a tag that the text after it ends.
        doc = "<!DOCTYPE r [<!ENTITY s '<a '>]><r>";
        while (doc.size() < size)
            doc += "&s;x='1'/>";
        doc += "</r>";
        break;
    }
    return CkuvString::fromUtf8(doc.c_str());
}

// The texts of the external entities: system identifier "r" opens a
// declaration, any other is a word.
class Texts : public CkuvXmlDefaultHandler {
public:
    bool resolveEntity(const CkuvString &, const CkuvString &systemId, CkuvXmlInputSource *&ret) override
    {
        ret = new CkuvXmlInputSource;
        ret->setData(systemId == CkuvString("r") ? CkuvString("<!ENTITY y '") : CkuvString("t"));
        return true;
    }
};

// One read of text, whole (piece 0) or in pieces; whether it succeeded.
bool readOnce(const CkuvString &text, int piece)
{
    CkuvXmlSimpleReader reader;
    reader.setFeature(CkuvString(CkuvXmlSimpleReader::NamespacesFeature), false);
    CkuvXmlDefaultHandler handler;
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    reader.setDeclHandler(&handler);
    reader.setLexicalHandler(&handler);
    Texts texts;
    reader.setEntityResolver(&texts);
    CkuvXmlInputSource source;
    if (piece == 0) {
        source.setData(text);
        return reader.parse(&source);
    }
    source.setData(text.left(piece));
    bool ok = reader.parse(&source, true);
    for (int at = piece; ok && at < text.size(); at += piece) {
        source.setData(text.mid(at, piece));
        ok = reader.parseContinue();
    }
    return ok && reader.parseContinue();
}

// Arguments: kind, size in KiB, characters a piece (0: whole).
void BM_ReadWholeOrInPieces(benchmark::State &state)
{
    const int kind = int(state.range(0));
    const CkuvString text = document(kind, int(state.range(1)));
    const int piece = int(state.range(2));
    bool ok = true;
    for (auto _ : state)
        ok = readOnce(text, piece);
    // The laughs end with the limit's error; the others are read whole.
    if (ok == (kind == Laughs))
        state.SkipWithError("unexpected result");
    state.counters["bytes"] = double(text.size());
}

// Each kind at sizes that double, whole and in pieces of 1, 16, 64 and 4096
// characters; pick the rows with --benchmark_filter (e.g. "kind:11/kb:(256|512)/").
void kinds(benchmark::internal::Benchmark *b)
{
    b->ArgNames({"kind", "kb", "piece"});
    for (int kind = Subset; kind <= EntityTags; ++kind) {
        if (kind == Laughs)
            continue;
        for (int kb : {4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048})
            for (int piece : {0, 1, 16, 64, 4096})
                b->Args({kind, kb, piece});
    }
    for (int piece : {0, 1, 16, 64, 4096})
        b->Args({Laughs, 0, piece});
}

} // namespace

// One read an iteration: a quadratic read in pieces takes minutes.
BENCHMARK(BM_ReadWholeOrInPieces)->Apply(kinds)->Unit(benchmark::kMillisecond)->Iterations(1);
