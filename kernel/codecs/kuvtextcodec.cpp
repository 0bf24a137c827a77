// Threads: any thread may look codecs up or make one; the registry lock
// guards the list of codecs and the locale codec.

#include "kernel/codecs/kuvtextcodec.h"

#include "kernel/codecs/kuvtextcodec_p.h"
#include "kernel/thread/kuvmutex.h"

#include <atomic>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace Zarvik {

namespace {

// Codecs kept in their own units. Each entry names the unit's factory once the
// unit exists; a null entry is skipped (see kuvtextcodec_p.h).
const CkuvBuiltinCodecFactories kuvBuiltinFactories = {
    kuvCreateLaoCodec,
    kuvCreateTsciiCodec,
    kuvCreateIsciiCodec,
    kuvCreateSimpleTextCodec,
    kuvCreateLatin15Codec,
    kuvCreateLatin1Codec,
};

// Newest codec first, because the constructor prepends. Lookups return the first match, so this
// order is also their priority.
CkuvList<CkuvTextCodec *> *all = nullptr;
CkuvTextCodec *localeMapper = nullptr;
bool destroying_is_ok = false;
// Set once the registry is whole. Threads meeting it first wait on the lock
// for the one that builds it; the builder's own codecs re-enter setup().
std::atomic<bool> built(false);

// Made on first use, whichever static constructor asks first, and never
// destroyed: it outlives the codecs' cleanup at exit.
CkuvRecursiveMutex &registryLock()
{
    static CkuvRecursiveMutex *lock = new CkuvRecursiveMutex;
    return *lock;
}

typedef CkuvMutexLocker<CkuvRecursiveMutex> RegistryLocker;

class CkuvTextCodecCleanup {
public:
    ~CkuvTextCodecCleanup()
    {
        destroying_is_ok = true;
        // Deleting a codec runs ~CkuvTextCodec, which removes it from the list; that removal is
        // what lets the loop end.
        while (all && !all->isEmpty())
            delete all->first();
        delete all;
        all = nullptr;
        built = false;
        destroying_is_ok = false;
    }
};

CkuvTextCodecCleanup *cleanup = nullptr;

void chooseLocaleCodec();

// Builds the registry once. The acquire load is the quick way out for callers that come later; the
// others take the lock and look at the list itself.
void setup()
{
    if (built.load(std::memory_order_acquire))
        return;
    RegistryLocker hold(&registryLock());
    // True for a thread that waited while another built the registry, and for the builder itself
    // when a codec's constructor calls back in. The lock has to be recursive for that second case.
    if (all)
        return;
    if (destroying_is_ok)
        kuvDebug("CkuvTextCodec: Creating new codec during codec cleanup");
    // Must be set before any factory runs: each new codec prepends itself to this list, and its
    // nested setup() call returns only because the pointer is no longer null.
    all = new CkuvList<CkuvTextCodec *>;
    if (!cleanup)
        cleanup = new CkuvTextCodecCleanup;

    // The factories' results are ignored, as the constructors do the registering. Creation order
    // is the reverse of search order: UTF-8, made last, is tried first, then Latin-1, then
    // Latin-15.
    const CkuvBuiltinCodecFactories &f = kuvBuiltinFactories;
    if (f.lao)
        f.lao();
    if (f.tscii)
        f.tscii();
    for (int i = 0; f.iscii && i < 9; ++i)
        f.iscii(i);
    for (int i = 0; f.simple && i < 30; ++i)
        f.simple(i);
    kuvCreateUtf16Codec();
    kuvCreateUtf16BECodec();
    kuvCreateUtf16LECodec();
    if (f.latin15)
        f.latin15();
    if (f.latin1)
        f.latin1();
    kuvCreateUtf8Codec();

    // Comes after the factories because the choice looks codecs up by name. Those lookups call
    // setup() again and return at the list test, as built is still false.
    if (!localeMapper)
        chooseLocaleCodec();
    // Stored last, so a thread that sees true through the acquire load also sees the complete list
    // and the locale codec.
    built.store(true, std::memory_order_release);
}

// Letters and digits of a name, lower case.
std::string alnumFolded(const CkuvByteArray &s)
{
    std::string out;
    for (int i = 0; i < s.size(); ++i) {
        // The cast matters: std::isalnum and std::tolower are undefined for negative values other
        // than EOF, which a plain char above 0x7F may give.
        const unsigned char c = static_cast<unsigned char>(s.at(i));
        if (std::isalnum(c))
            out += char(std::tolower(c));
    }
    return out;
}

void chooseLocaleCodec()
{
    // A null second argument only queries the locale. The answer is copied because a later
    // setlocale call, such as the one in russianProbe, may overwrite the returned string.
    const char *c = std::setlocale(LC_CTYPE, nullptr);
    const std::string cLocale = c ? c : "";
    const char *l = std::getenv("LC_ALL");
    // LC_ALL, LC_CTYPE and LANG are tried in that order; an unset, empty or "C" value passes on to
    // the next. LANG is taken as it is.
    if (!l || !*l || !std::strcmp(l, "C"))
        l = std::getenv("LC_CTYPE");
    if (!l || !*l || !std::strcmp(l, "C"))
        l = std::getenv("LANG");
    const std::string lValue = l ? l : "";
    localeMapper = kuvChooseLocaleCodec(c ? cLocale.c_str() : nullptr, l ? lValue.c_str() : nullptr);
}

// Each name list must end with "", because the search stops there and the unfilled elements after
// it are null pointers. That leaves room for 35 names. A null codec means the locale has to be
// probed.
struct LocaleList {
    const char *codec;
    const char *names[36];
};

// Locale names without a codeset, by the codec they usually mean.
const LocaleList localeLists[] = {
    {"ISO 8859-15", {"et", "et_EE", "br_FR", "ca_ES", "de", "de_AT", "de_BE", "de_DE", "de_LU", "en_IE", "es",
                     "es_ES", "eu_ES", "fi", "fi_FI", "finnish", "fr", "fr_FR", "fr_BE", "fr_LU", "french",
                     "ga_IE", "gl_ES", "it", "it_IT", "oc_FR", "nl", "nl_BE", "nl_NL", "pt", "pt_PT", "sv_FI",
                     "wa_BE", ""}},
    {"ISO 8859-2", {"croatian", "cs", "cs_CS", "cs_CZ", "cz", "cz_CZ", "czech", "hr", "hr_HR", "hu", "hu_HU",
                    "hungarian", "pl", "pl_PL", "polish", "ro", "ro_RO", "rumanian", "serbocroatian", "sh",
                    "sh_SP", "sh_YU", "sk", "sk_SK", "sl", "sl_CS", "sl_SI", "slovak", "slovene", "sr_SP", ""}},
    {"ISO 8859-3", {"eo", ""}},
    {"ISO 8859-4", {"ee", "ee_EE", ""}},
    {"ISO 8859-5", {"mk", "mk_MK", "sp", "sp_YU", ""}},
    {"ISO 8859-6", {"ar_AA", "ar_SA", "arabic", ""}},
    {"ISO 8859-7", {"el", "el_GR", "greek", ""}},
    {"ISO 8859-8-I", {"hebrew", "he", "he_IL", "iw", "iw_IL", ""}},
    {"ISO 8859-9", {"tr", "tr_TR", "turkish", ""}},
    {"ISO 8859-13", {"lt", "lt_LT", "lv", "lv_LV", ""}},
    {"ISO 8859-11", {"th", "th_TH", "thai", ""}},
    {"KOI8-U", {"uk", "uk_UA", "ru_UA", "ukrainian", ""}},
    {"CP 1251", {"be", "be_BY", "bg", "bg_BG", "bulgarian", ""}},
    {"PT 154", {"ba_RU", "ky", "ky_KG", "kk", "kk_KZ", ""}},
    {nullptr, {"ru", "ru_SU", "ru_RU", "russian", ""}},
};

// Tells KOI8-R from ISO 8859-5 by the case mapping of the locale.
CkuvTextCodec *russianProbe(const char *l)
{
    const char *old = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = old ? old : "C";
    // Switches the locale of the whole process until the saved one is restored below. If the call
    // fails, the locale stays as it was and the probe tests that one instead.
    std::setlocale(LC_CTYPE, l);
    const int a = std::tolower(0xe0);
    const int b = std::tolower(0xce);
    CkuvTextCodec *codec;
    // In KOI8-R, 0xE0 is a capital whose small letter is 0xC0, while 0xCE is already small. In ISO
    // 8859-5, 0xCE is a capital that lowers to 0xEE. A locale that changes neither, such as "C",
    // gives e0 and ce and takes the last branch.
    if (a == 0xc0 && b != 0xee) {
        codec = CkuvTextCodec::codecForName("KOI8-R");
    } else if (a != 0xc0 && b == 0xee) {
        codec = CkuvTextCodec::codecForName("ISO 8859-5");
    } else {
        codec = CkuvTextCodec::codecForName("KOI8-R");
        std::printf("CkuvTextCodec: using KOI8-R, probe failed (%02x %02x %s)\n", a, b, l);
        std::fflush(stdout);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    return codec;
}

} // namespace

bool kuvCodecNameMatch(const CkuvByteArray &stored, const CkuvByteArray &requested)
{
    if (kuvStricmp(stored.constData(), requested.constData()) == 0)
        return true;
    // Lets spellings differ in punctuation and spacing: "ISO 8859-15" and "iso_8859-15" both fold
    // to "iso885915".
    return alnumFolded(stored) == alnumFolded(requested);
}

// Here c is the current LC_CTYPE locale and l the value from the environment; either may be null.
// The steps run from the most explicit hint to the least, and most are skipped once a codec is
// found.
CkuvTextCodec *kuvChooseLocaleCodec(const char *c, const char *l)
{
    CkuvTextCodec *codec = nullptr;
    const bool cSet = c && *c && std::strcmp(c, "C") != 0;
    // The codeset follows the first dot: "de_DE.UTF-8" asks for "UTF-8".
    if (c && std::strchr(c, '.'))
        codec = CkuvTextCodec::codecForName(std::strchr(c, '.') + 1);
    if (!codec && l && std::strchr(l, '.'))
        codec = CkuvTextCodec::codecForName(std::strchr(l, '.') + 1);
    if (!codec && cSet)
        codec = CkuvTextCodec::codecForName(c);
    if (!codec && l && *l)
        codec = CkuvTextCodec::codecForName(l);
    // Runs even when a codec was already found, and replaces it.
    if ((c && std::strstr(c, "@euro")) || (l && std::strstr(l, "@euro")))
        codec = CkuvTextCodec::codecForName("ISO 8859-15");
    // With l set, t is null or empty only when c is, so the table is skipped in that case. The
    // table is searched by l, never by c.
    const char *t = cSet ? l : c;
    if (l && *l && !codec && t && *t) {
        bool found = false;
        for (const LocaleList &list : localeLists) {
            for (int i = 0; *list.names[i]; ++i) {
                // Names must match exactly. With c "C" and l "ru_RU", the search ends in the last
                // row, whose null codec leads to russianProbe.
                if (!std::strcmp(l, list.names[i])) {
                    codec = list.codec ? CkuvTextCodec::codecForName(list.codec) : russianProbe(l);
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    if (!codec)
        codec = CkuvTextCodec::codecForName("ISO 8859-1");
    return codec;
}

// ---- CkuvTextCodec ----------------------------------------------------------------

CkuvTextCodec::CkuvTextCodec()
{
    RegistryLocker hold(&registryLock());
    // Ensures the built-in codecs are listed before this one is prepended, so a codec made by the
    // application is found ahead of them.
    setup();
    all->prepend(this);
}

CkuvTextCodec::~CkuvTextCodec()
{
    if (!destroying_is_ok)
        kuvDebug("CkuvTextCodec::~CkuvTextCodec() called by application");
    RegistryLocker hold(&registryLock());
    if (all)
        all->removeAll(this);
    // A deleted codec must not stay reachable through the process-wide pointers.
    if (localeMapper == this)
        localeMapper = nullptr;
    if (CkuvString::codecForCStrings == this)
        CkuvString::codecForCStrings = nullptr;
}

CkuvList<CkuvByteArray> CkuvTextCodec::aliases() const
{
    return CkuvList<CkuvByteArray>();
}

CkuvString CkuvTextCodec::toUnicode(const char *chars) const
{
    const int len = chars ? int(std::strlen(chars)) : 0;
    return convertToUnicode(chars, len, nullptr);
}

bool CkuvTextCodec::canEncode(CkuvChar c) const
{
    // The converted bytes are thrown away; only the count of units the codec could not encode
    // matters.
    ConverterState state(InvalidToNull);
    convertFromUnicode(&c, 1, &state);
    return state.invalidChars == 0;
}

bool CkuvTextCodec::canEncode(const CkuvString &s) const
{
    ConverterState state(InvalidToNull);
    convertFromUnicode(s.constData(), s.size(), &state);
    return state.invalidChars == 0;
}

CkuvTextDecoder *CkuvTextCodec::makeDecoder() const { return new CkuvTextDecoder(this); }
CkuvTextEncoder *CkuvTextCodec::makeEncoder() const { return new CkuvTextEncoder(this); }

CkuvTextCodec *CkuvTextCodec::codecForName(const CkuvByteArray &name)
{
    if (name.isEmpty())
        return nullptr;
    setup();
    for (int i = 0; i < all->size(); ++i) {
        CkuvTextCodec *codec = all->at(i);
        // A codec's name and aliases are both tried before moving on, so an alias of a newer codec
        // wins over the name of an older one.
        if (kuvCodecNameMatch(codec->name(), name))
            return codec;
        const CkuvList<CkuvByteArray> names = codec->aliases();
        for (int k = 0; k < names.size(); ++k) {
            if (kuvCodecNameMatch(names.at(k), name))
                return codec;
        }
    }
    return nullptr;
}

CkuvTextCodec *CkuvTextCodec::codecForName(const char *name)
{
    return codecForName(CkuvByteArray(name));
}

CkuvTextCodec *CkuvTextCodec::codecForMib(int mib)
{
    setup();
    for (int i = 0; i < all->size(); ++i) {
        // If several codecs share a number, the most recently registered one is returned.
        if (all->at(i)->mibEnum() == mib)
            return all->at(i);
    }
    return nullptr;
}

CkuvList<CkuvByteArray> CkuvTextCodec::availableCodecs()
{
    setup();
    CkuvList<CkuvByteArray> codecs;
    for (int i = 0; i < all->size(); ++i) {
        // Each name is followed directly by that codec's aliases, so the result can be longer than
        // the list from availableMibs().
        codecs.append(all->at(i)->name());
        codecs += all->at(i)->aliases();
    }
    return codecs;
}

CkuvList<int> CkuvTextCodec::availableMibs()
{
    setup();
    CkuvList<int> mibs;
    for (int i = 0; i < all->size(); ++i)
        mibs.append(all->at(i)->mibEnum());
    return mibs;
}

CkuvTextCodec *CkuvTextCodec::codecForLocale()
{
    setup();
    // Null after setCodecForLocale(nullptr) or once the chosen codec is deleted; setup() does not
    // choose again while the registry stands.
    return localeMapper;
}

void CkuvTextCodec::setCodecForLocale(CkuvTextCodec *c)
{
    localeMapper = c;
}

} // namespace Zarvik
