// Languages, countries and the number symbols of every supported locale.
// Records of one language are consecutive; the first is its default country.

#include "kernel/text/kuvlocale_p.h"

namespace Zarvik {

// The position of a row is part of the data: locale_index holds row numbers, so putting in or
// taking out a row moves the start of each language after it, and those entries must change too.
// Row 0 must stay the C record, because c(), findLocale and the CkuvLocale constructors use it as
// the fallback. The columns are language, country, decimal, group, list, percent, zero, minus and
// exponential. German/Switzerland, row 62, has a point (0x002e) for decimal and an apostrophe
// (0x0027) for group, where German/Germany, row 58, has a comma and a point.
const CkuvLocalePrivate locale_data[] = {
    {  1,   0, 0x002e, 0x002c, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // C/Default
    {  5, 195, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Afrikaans/SouthAfrica
    {  6,   2, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Albanian/Albania
    {  8, 186, 0x002e, 0x002c, 0x003b, 0x0025, 0x0660, 0x002d, 0x0065}, // Arabic/SaudiArabia
    {  8,   3, 0x002e, 0x002c, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Arabic/Algeria
    {  8,  17, 0x002e, 0x002c, 0x003b, 0x0025, 0x0660, 0x002d, 0x0065}, // Arabic/Bahrain
    {  8,  64, 0x002e, 0x002c, 0x003b, 0x0025, 0x0660, 0x002d, 0x0065}, // Arabic/Egypt
    {  8, 103, 0x002e, 0x002c, 0x003b, 0x0025, 0x0660, 0x002d, 0x0065}, // Arabic/Iraq
    {  8, 109, 0x002e, 0x002c, 0x003b, 0x0025, 0x0660, 0x002d, 0x0065}, // Arabic/Jordan
    {  8, 115, 0x002e, 0x002c, 0x003b, 0x0025, 0x0660, 0x002d, 0x0065}, // Arabic/Kuwait
    {  8, 119, 0x002e, 0x002c, 0x003b, 0x0025, 0x0660, 0x002d, 0x0065}, // Arabic/Lebanon
    {  8, 122, 0x002e, 0x002c, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Arabic/LibyanArabJamahiriya
    {  8, 145, 0x002e, 0x002c, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Arabic/Morocco
    {  8, 162, 0x002e, 0x002c, 0x003b, 0x0025, 0x0660, 0x002d, 0x0065}, // Arabic/Oman
    {  8, 175, 0x002e, 0x002c, 0x003b, 0x0025, 0x0660, 0x002d, 0x0065}, // Arabic/Qatar
    {  8, 207, 0x002e, 0x002c, 0x003b, 0x0025, 0x0660, 0x002d, 0x0065}, // Arabic/SyrianArabRepublic
    {  8, 216, 0x002e, 0x002c, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Arabic/Tunisia
    {  8, 223, 0x002e, 0x002c, 0x003b, 0x0025, 0x0660, 0x002d, 0x0065}, // Arabic/UnitedArabEmirates
    {  8, 237, 0x002e, 0x002c, 0x003b, 0x0025, 0x0660, 0x002d, 0x0065}, // Arabic/Yemen
    {  9,  11, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Armenian/Armenia
    { 12,  15, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Azerbaijani/Azerbaijan
    { 14, 197, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Basque/Spain
    { 20,  33, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Bulgarian/Bulgaria
    { 22,  20, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Byelorussian/Belarus
    { 24, 197, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Catalan/Spain
    { 25,  44, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Chinese/China
    { 25,  97, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Chinese/HongKong
    { 25, 126, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Chinese/Macau
    { 25, 190, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Chinese/Singapore
    { 25, 208, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Chinese/Taiwan
    { 27,  54, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Croatian/Croatia
    { 28,  57, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Czech/CzechRepublic
    { 29,  58, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Danish/Denmark
    { 30, 151, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Dutch/Netherlands
    { 30,  21, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Dutch/Belgium
    { 31, 225, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // English/UnitedStates
    { 31,  13, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // English/Australia
    { 31,  22, 0x002e, 0x002c, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // English/Belize
    { 31,  38, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // English/Canada
    { 31, 104, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // English/Ireland
    { 31, 107, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // English/Jamaica
    { 31, 154, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // English/NewZealand
    { 31, 170, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // English/Philippines
    { 31, 195, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // English/SouthAfrica
    { 31, 215, 0x002e, 0x002c, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // English/TrinidadAndTobago
    { 31, 224, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // English/UnitedKingdom
    { 31, 240, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // English/Zimbabwe
    { 33,  68, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Estonian/Estonia
    { 34,  71, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Faroese/FaroeIslands
    { 36,  73, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Finnish/Finland
    { 37,  74, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // French/France
    { 37,  21, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // French/Belgium
    { 37,  38, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // French/Canada
    { 37, 125, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // French/Luxembourg
    { 37, 142, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // French/Monaco
    { 37, 206, 0x002e, 0x0027, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // French/Switzerland
    { 40, 197, 0x002c, 0x002e, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Galician/Spain
    { 41,  81, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Georgian/Georgia
    { 42,  82, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // German/Germany
    { 42,  14, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // German/Austria
    { 42, 123, 0x002e, 0x0027, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // German/Liechtenstein
    { 42, 125, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // German/Luxembourg
    { 42, 206, 0x002e, 0x0027, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // German/Switzerland
    { 43,  85, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Greek/Greece
    { 46, 100, 0x002e, 0x002c, 0x002c, 0x0025, 0x0ae6, 0x002d, 0x0065}, // Gujarati/India
    { 48, 105, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Hebrew/Israel
    { 49, 100, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Hindi/India
    { 50,  98, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Hungarian/Hungary
    { 51,  99, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Icelandic/Iceland
    { 52, 101, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Indonesian/Indonesia
    { 58, 106, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Italian/Italy
    { 58, 206, 0x002e, 0x0027, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Italian/Switzerland
    { 59, 108, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Japanese/Japan
    { 61, 100, 0x002e, 0x002c, 0x002c, 0x0025, 0x0ce6, 0x002d, 0x0065}, // Kannada/India
    { 63, 110, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Kazakh/Kazakhstan
    { 65, 116, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Kirghiz/Kyrgyzstan
    { 66, 114, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Korean/RepublicOfKorea
    { 71, 118, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Latvian/Latvia
    { 73, 124, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Lithuanian/Lithuania
    { 74, 127, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Macedonian/Macedonia
    { 76, 130, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Malay/Malaysia
    { 76,  32, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Malay/BruneiDarussalam
    { 80, 100, 0x002e, 0x002c, 0x002c, 0x0025, 0x0966, 0x002d, 0x0065}, // Marathi/India
    { 82, 143, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Mongolian/Mongolia
    { 85, 161, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Norwegian/Norway
    { 89, 102, 0x002e, 0x002c, 0x003b, 0x0025, 0x06f0, 0x002d, 0x0065}, // Persian/Iran
    { 90, 172, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Polish/Poland
    { 91, 173, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Portuguese/Portugal
    { 91,  30, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Portuguese/Brazil
    { 92, 100, 0x002e, 0x002c, 0x002c, 0x0025, 0x0a66, 0x002d, 0x0065}, // Punjabi/India
    { 95, 177, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Romanian/Romania
    { 96, 178, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Russian/RussianFederation
    { 99, 100, 0x002e, 0x002c, 0x002c, 0x0025, 0x0966, 0x002d, 0x0065}, // Sanskrit/India
    {108, 191, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Slovak/Slovakia
    {109, 192, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Slovenian/Slovenia
    {111, 197, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Spain
    {111,  10, 0x002c, 0x002e, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Argentina
    {111,  26, 0x002c, 0x002e, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Bolivia
    {111,  43, 0x002c, 0x002e, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Chile
    {111,  47, 0x002c, 0x002e, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Colombia
    {111,  52, 0x002c, 0x002e, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/CostaRica
    {111,  61, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/DominicanRepublic
    {111,  63, 0x002c, 0x002e, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Ecuador
    {111,  65, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/ElSalvador
    {111,  90, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Guatemala
    {111,  96, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Honduras
    {111, 139, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Mexico
    {111, 155, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Nicaragua
    {111, 166, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Panama
    {111, 168, 0x002c, 0x002e, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Paraguay
    {111, 169, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Peru
    {111, 174, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/PuertoRico
    {111, 227, 0x002c, 0x002e, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Uruguay
    {111, 231, 0x002c, 0x002e, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Spanish/Venezuela
    {113, 111, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Swahili/Kenya
    {114, 205, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Swedish/Sweden
    {114,  73, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Swedish/Finland
    {117, 100, 0x002e, 0x002c, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Tamil/India
    {119, 100, 0x002e, 0x002c, 0x002c, 0x0025, 0x0c66, 0x002d, 0x0065}, // Telugu/India
    {120, 211, 0x002e, 0x002c, 0x002c, 0x0025, 0x0e50, 0x002d, 0x0065}, // Thai/Thailand
    {125, 217, 0x002c, 0x002e, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Turkish/Turkey
    {129, 222, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Ukrainian/Ukraine
    {130, 163, 0x002e, 0x002c, 0x003b, 0x0025, 0x06f0, 0x002d, 0x0065}, // Urdu/Pakistan
    {131, 228, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Uzbek/Uzbekistan
    {132, 232, 0x002c, 0x002e, 0x002c, 0x0025, 0x0030, 0x002d, 0x0065}, // Vietnamese/VietNam
    {141, 161, 0x002c, 0x00a0, 0x003b, 0x0025, 0x0030, 0x002d, 0x0065}, // Nynorsk/Norway
    {0, 0, 0, 0, 0, 0, 0, 0, 0} // end of table
};

// Gives, for each language number, the row of its first record in locale_data. Language 31,
// English, gives 35, the English/UnitedStates row; the next language with rows, 33, gives 47, so
// English owns rows 35 to 46. A 0 means that the language has no rows, and it also serves C
// itself, language 1, so both end at the C record. A new language stays unreachable until its
// entry here is nonzero, and a language that gains a row adds 1 to the entry of each language
// whose rows come later.
const kuint32 locale_index[] = {
      0,   0,   0,   0,   0,   1,   2,   0,   3,  19,   0,   0,
     20,   0,  21,   0,   0,   0,   0,   0,  22,   0,  23,   0,
     24,  25,   0,  30,  31,  32,  33,  35,   0,  47,  48,   0,
     49,  50,   0,   0,  56,  57,  58,  63,   0,   0,  64,   0,
     65,  66,  67,  68,  69,   0,   0,   0,   0,   0,  70,  72,
      0,  73,   0,  74,   0,  75,  76,   0,   0,   0,   0,  77,
      0,  78,  79,   0,  80,   0,   0,   0,  82,   0,  83,   0,
      0,  84,   0,   0,   0,  85,  86,  87,  89,   0,   0,  90,
     91,   0,   0,  92,   0,   0,   0,   0,   0,   0,   0,   0,
     93,  94,   0,  95,   0, 114, 115,   0,   0, 117,   0, 118,
    119,   0,   0,   0,   0, 120,   0,   0,   0, 121, 122, 123,
    124,   0,   0,   0,   0,   0,   0,   0,   0, 125,   0,
};

// Two characters per language with nothing between them, so language n starts at offset 2 * n:
// "en", language 31, is at 62. The two blank pairs in front keep the places of languages 0 and 1,
// which have no code here; name() answers "C" for language 1 without reading the list. codeLookup
// goes on until a pair starts with NUL, which the string's own terminator provides, so a blank
// pair does not stop it. One letter too many or too few would shift all later codes. The codes are
// lower case and compared exactly, so "EN" is not found.
const char language_code_list[] =
    "    abomaaafsqamarhyasayazbaeubn"
    "dzbhbibrbgmybekmcazhcohrcsdanlen"
    "eoetfofjfifrfygdglkadeelklgnguha"
    "hehihuisidiaieiuikgaitjajvknkskk"
    "rwkykokurnlolalvlnltmkmgmsmlmtmi"
    "mrmomnnanenoocorpsfaplptpaqurmro"
    "rusmsgsasrshsttnsnsdsissskslsoes"
    "suswsvtltgtatttethbotitotstrtktw"
    "ugukuruzvivocywoxhyiyozazunn"
    ;

// Laid out like the language codes but indexed by country number, with a blank pair for country 0.
// Each full line holds 16 codes, which makes numbers easy to check: GB opens the fifteenth line,
// so it is 14 * 16 = 224, the number in the English/UnitedKingdom row, and US is 225. The last
// code, ZW, is 240. The codes are upper case, so the name "de_ch" finds its language but not its
// country and gets the first German record.
const char country_code_list[] =
    "  AFALDZASADAOAIAQAGARAMAWAUATAZ"
    "BSBHBDBBBYBEBZBJBMBTBOBABWBVBRIO"
    "BNBGBFBIKHCMCACVKYCFTDCLCNCXCCCO"
    "KMCDCGCKCRCIHRCUCYCZDKDJDMDOTLEC"
    "EGSVGQEREEETFKFOFJFIFRFXGFPFTFGA"
    "GMGEDEGHGIGRGLGDGPGUGTGNGWGYHTHM"
    "HNHKHUISINIDIRIQIEILITJMJPJOKZKE"
    "KIKPKRKWKGLALVLBLSLRLYLILTLUMOMK"
    "MGMWMYMVMLMTMHMQMRMUYTMXFMMDMCMN"
    "MSMAMZMMNANRNPNLANNCNZNINENGNUNF"
    "MPNOOMPKPWPSPAPGPYPEPHPNPLPTPRQA"
    "RERORURWKNLCVCWSSMSTSASNSCSLSGSK"
    "SISBSOZAGSESLKSHPMSDSRSJSZSECHSY"
    "TWTJTZTHTGTKTOTTTNTRTMTCTVUGUAAE"
    "GBUSUMUYUZVUVAVEVNVGVIWFEHYEYUZM"
    "ZW"
    ;

// Names in language number order, each closed by its own NUL, so a pointer to the first letter is
// a complete C string. The literals join into one array, and language_name_index holds offsets
// into it, so changing the length of one name moves all the names after it. The order is that of
// the numbers and not of the alphabet: Nynorsk stands after Zulu because its number is 141.
// Sorting the list would give languages the wrong names.
const char language_name_list[] =
    "Default\0"
    "C\0"
    "Abkhazian\0"
    "Afan\0"
    "Afar\0"
    "Afrikaans\0"
    "Albanian\0"
    "Amharic\0"
    "Arabic\0"
    "Armenian\0"
    "Assamese\0"
    "Aymara\0"
    "Azerbaijani\0"
    "Bashkir\0"
    "Basque\0"
    "Bengali\0"
    "Bhutani\0"
    "Bihari\0"
    "Bislama\0"
    "Breton\0"
    "Bulgarian\0"
    "Burmese\0"
    "Byelorussian\0"
    "Cambodian\0"
    "Catalan\0"
    "Chinese\0"
    "Corsican\0"
    "Croatian\0"
    "Czech\0"
    "Danish\0"
    "Dutch\0"
    "English\0"
    "Esperanto\0"
    "Estonian\0"
    "Faroese\0"
    "Fiji\0"
    "Finnish\0"
    "French\0"
    "Frisian\0"
    "Gaelic\0"
    "Galician\0"
    "Georgian\0"
    "German\0"
    "Greek\0"
    "Greenlandic\0"
    "Guarani\0"
    "Gujarati\0"
    "Hausa\0"
    "Hebrew\0"
    "Hindi\0"
    "Hungarian\0"
    "Icelandic\0"
    "Indonesian\0"
    "Interlingua\0"
    "Interlingue\0"
    "Inuktitut\0"
    "Inupiak\0"
    "Irish\0"
    "Italian\0"
    "Japanese\0"
    "Javanese\0"
    "Kannada\0"
    "Kashmiri\0"
    "Kazakh\0"
    "Kinyarwanda\0"
    "Kirghiz\0"
    "Korean\0"
    "Kurdish\0"
    "Kurundi\0"
    "Laothian\0"
    "Latin\0"
    "Latvian\0"
    "Lingala\0"
    "Lithuanian\0"
    "Macedonian\0"
    "Malagasy\0"
    "Malay\0"
    "Malayalam\0"
    "Maltese\0"
    "Maori\0"
    "Marathi\0"
    "Moldavian\0"
    "Mongolian\0"
    "Nauru\0"
    "Nepali\0"
    "Norwegian\0"
    "Occitan\0"
    "Oriya\0"
    "Pashto\0"
    "Persian\0"
    "Polish\0"
    "Portuguese\0"
    "Punjabi\0"
    "Quechua\0"
    "RhaetoRomance\0"
    "Romanian\0"
    "Russian\0"
    "Samoan\0"
    "Sangho\0"
    "Sanskrit\0"
    "Serbian\0"
    "SerboCroatian\0"
    "Sesotho\0"
    "Setswana\0"
    "Shona\0"
    "Sindhi\0"
    "Singhalese\0"
    "Siswati\0"
    "Slovak\0"
    "Slovenian\0"
    "Somali\0"
    "Spanish\0"
    "Sundanese\0"
    "Swahili\0"
    "Swedish\0"
    "Tagalog\0"
    "Tajik\0"
    "Tamil\0"
    "Tatar\0"
    "Telugu\0"
    "Thai\0"
    "Tibetan\0"
    "Tigrinya\0"
    "Tonga\0"
    "Tsonga\0"
    "Turkish\0"
    "Turkmen\0"
    "Twi\0"
    "Uigur\0"
    "Ukrainian\0"
    "Urdu\0"
    "Uzbek\0"
    "Vietnamese\0"
    "Volapuk\0"
    "Welsh\0"
    "Wolof\0"
    "Xhosa\0"
    "Yiddish\0"
    "Yoruba\0"
    "Zhuang\0"
    "Zulu\0"
    "Nynorsk\0"
    ;

// Offset in language_name_list where each language's name starts. Each value is the one before it
// plus the length of the name before it plus 1 for the NUL: "Default" takes 8, so C starts at 8;
// "C" takes 2, so Abkhazian starts at 10; that name takes 10, so the next starts at 20. The
// entries run from 0 to 141. languageToString checks its argument against LastLanguage and not
// against the size of this table, so the table has to reach that number. Nothing checks the
// offsets themselves; a wrong one gives the tail of a name or a different name.
const kuint32 language_name_index[] = {
       0,    8,   10,   20,   25,   30,   40,   49,   57,   64,   73,   82,
      89,  101,  109,  116,  124,  132,  139,  147,  154,  164,  172,  185,
     195,  203,  211,  220,  229,  235,  242,  248,  256,  266,  275,  283,
     288,  296,  303,  311,  318,  327,  336,  343,  349,  361,  369,  378,
     384,  391,  397,  407,  417,  428,  440,  452,  462,  470,  476,  484,
     493,  502,  510,  519,  526,  538,  546,  553,  561,  569,  578,  584,
     592,  600,  611,  622,  631,  637,  647,  655,  661,  669,  679,  689,
     695,  702,  712,  720,  726,  733,  741,  748,  759,  767,  775,  789,
     798,  806,  813,  820,  829,  837,  851,  859,  868,  874,  881,  892,
     900,  907,  917,  924,  932,  942,  950,  958,  966,  972,  978,  984,
     991,  996, 1004, 1013, 1019, 1026, 1034, 1042, 1046, 1052, 1062, 1067,
    1073, 1084, 1092, 1098, 1104, 1110, 1118, 1125, 1132, 1137,
};

// Each name has to stand at the same place as its code in country_code_list: IvoryCoast is number
// 53, between CostaRica and Croatia, just as CI stands between CR and HR. That is why the list is
// not strictly alphabetical and must not be sorted. The country numbers in locale_data count the
// same places, so a name added in the middle would renumber the countries behind it in all of
// these tables. The names are returned as they stand here, joined words without spaces.
const char country_name_list[] =
    "Default\0"
    "Afghanistan\0"
    "Albania\0"
    "Algeria\0"
    "AmericanSamoa\0"
    "Andorra\0"
    "Angola\0"
    "Anguilla\0"
    "Antarctica\0"
    "AntiguaAndBarbuda\0"
    "Argentina\0"
    "Armenia\0"
    "Aruba\0"
    "Australia\0"
    "Austria\0"
    "Azerbaijan\0"
    "Bahamas\0"
    "Bahrain\0"
    "Bangladesh\0"
    "Barbados\0"
    "Belarus\0"
    "Belgium\0"
    "Belize\0"
    "Benin\0"
    "Bermuda\0"
    "Bhutan\0"
    "Bolivia\0"
    "BosniaAndHerzegowina\0"
    "Botswana\0"
    "BouvetIsland\0"
    "Brazil\0"
    "BritishIndianOceanTerritory\0"
    "BruneiDarussalam\0"
    "Bulgaria\0"
    "BurkinaFaso\0"
    "Burundi\0"
    "Cambodia\0"
    "Cameroon\0"
    "Canada\0"
    "CapeVerde\0"
    "CaymanIslands\0"
    "CentralAfricanRepublic\0"
    "Chad\0"
    "Chile\0"
    "China\0"
    "ChristmasIsland\0"
    "CocosIslands\0"
    "Colombia\0"
    "Comoros\0"
    "DemocraticRepublicOfCongo\0"
    "PeoplesRepublicOfCongo\0"
    "CookIslands\0"
    "CostaRica\0"
    "IvoryCoast\0"
    "Croatia\0"
    "Cuba\0"
    "Cyprus\0"
    "CzechRepublic\0"
    "Denmark\0"
    "Djibouti\0"
    "Dominica\0"
    "DominicanRepublic\0"
    "EastTimor\0"
    "Ecuador\0"
    "Egypt\0"
    "ElSalvador\0"
    "EquatorialGuinea\0"
    "Eritrea\0"
    "Estonia\0"
    "Ethiopia\0"
    "FalklandIslands\0"
    "FaroeIslands\0"
    "Fiji\0"
    "Finland\0"
    "France\0"
    "MetropolitanFrance\0"
    "FrenchGuiana\0"
    "FrenchPolynesia\0"
    "FrenchSouthernTerritories\0"
    "Gabon\0"
    "Gambia\0"
    "Georgia\0"
    "Germany\0"
    "Ghana\0"
    "Gibraltar\0"
    "Greece\0"
    "Greenland\0"
    "Grenada\0"
    "Guadeloupe\0"
    "Guam\0"
    "Guatemala\0"
    "Guinea\0"
    "GuineaBissau\0"
    "Guyana\0"
    "Haiti\0"
    "HeardAndMcDonaldIslands\0"
    "Honduras\0"
    "HongKong\0"
    "Hungary\0"
    "Iceland\0"
    "India\0"
    "Indonesia\0"
    "Iran\0"
    "Iraq\0"
    "Ireland\0"
    "Israel\0"
    "Italy\0"
    "Jamaica\0"
    "Japan\0"
    "Jordan\0"
    "Kazakhstan\0"
    "Kenya\0"
    "Kiribati\0"
    "DemocraticRepublicOfKorea\0"
    "RepublicOfKorea\0"
    "Kuwait\0"
    "Kyrgyzstan\0"
    "Lao\0"
    "Latvia\0"
    "Lebanon\0"
    "Lesotho\0"
    "Liberia\0"
    "LibyanArabJamahiriya\0"
    "Liechtenstein\0"
    "Lithuania\0"
    "Luxembourg\0"
    "Macau\0"
    "Macedonia\0"
    "Madagascar\0"
    "Malawi\0"
    "Malaysia\0"
    "Maldives\0"
    "Mali\0"
    "Malta\0"
    "MarshallIslands\0"
    "Martinique\0"
    "Mauritania\0"
    "Mauritius\0"
    "Mayotte\0"
    "Mexico\0"
    "Micronesia\0"
    "Moldova\0"
    "Monaco\0"
    "Mongolia\0"
    "Montserrat\0"
    "Morocco\0"
    "Mozambique\0"
    "Myanmar\0"
    "Namibia\0"
    "Nauru\0"
    "Nepal\0"
    "Netherlands\0"
    "NetherlandsAntilles\0"
    "NewCaledonia\0"
    "NewZealand\0"
    "Nicaragua\0"
    "Niger\0"
    "Nigeria\0"
    "Niue\0"
    "NorfolkIsland\0"
    "NorthernMarianaIslands\0"
    "Norway\0"
    "Oman\0"
    "Pakistan\0"
    "Palau\0"
    "PalestinianTerritory\0"
    "Panama\0"
    "PapuaNewGuinea\0"
    "Paraguay\0"
    "Peru\0"
    "Philippines\0"
    "Pitcairn\0"
    "Poland\0"
    "Portugal\0"
    "PuertoRico\0"
    "Qatar\0"
    "Reunion\0"
    "Romania\0"
    "RussianFederation\0"
    "Rwanda\0"
    "SaintKittsAndNevis\0"
    "StLucia\0"
    "StVincentAndTheGrenadines\0"
    "Samoa\0"
    "SanMarino\0"
    "SaoTomeAndPrincipe\0"
    "SaudiArabia\0"
    "Senegal\0"
    "Seychelles\0"
    "SierraLeone\0"
    "Singapore\0"
    "Slovakia\0"
    "Slovenia\0"
    "SolomonIslands\0"
    "Somalia\0"
    "SouthAfrica\0"
    "SouthGeorgiaAndTheSouthSandwichIslands\0"
    "Spain\0"
    "SriLanka\0"
    "StHelena\0"
    "StPierreAndMiquelon\0"
    "Sudan\0"
    "Suriname\0"
    "SvalbardAndJanMayenIslands\0"
    "Swaziland\0"
    "Sweden\0"
    "Switzerland\0"
    "SyrianArabRepublic\0"
    "Taiwan\0"
    "Tajikistan\0"
    "Tanzania\0"
    "Thailand\0"
    "Togo\0"
    "Tokelau\0"
    "Tonga\0"
    "TrinidadAndTobago\0"
    "Tunisia\0"
    "Turkey\0"
    "Turkmenistan\0"
    "TurksAndCaicosIslands\0"
    "Tuvalu\0"
    "Uganda\0"
    "Ukraine\0"
    "UnitedArabEmirates\0"
    "UnitedKingdom\0"
    "UnitedStates\0"
    "UnitedStatesMinorOutlyingIslands\0"
    "Uruguay\0"
    "Uzbekistan\0"
    "Vanuatu\0"
    "VaticanCityState\0"
    "Venezuela\0"
    "VietNam\0"
    "BritishVirginIslands\0"
    "USVirginIslands\0"
    "WallisAndFutunaIslands\0"
    "WesternSahara\0"
    "Yemen\0"
    "Yugoslavia\0"
    "Zambia\0"
    "Zimbabwe\0"
    ;

// Start of each country's name in country_name_list, 241 entries for countries 0 to 240. "Default"
// takes 8 bytes with its NUL, so Afghanistan starts at 8; that name takes 12, so Albania starts at
// 20 and, 8 bytes later, Algeria at 28. The last entry, 2566, is Zimbabwe. When a name grows or
// shrinks, each offset behind it must move by the same amount: two letters more in Albania would
// make Algeria 30 and Zimbabwe 2568.
const kuint32 country_name_index[] = {
       0,    8,   20,   28,   36,   50,   58,   65,   74,   85,  103,  113,
     121,  127,  137,  145,  156,  164,  172,  183,  192,  200,  208,  215,
     221,  229,  236,  244,  265,  274,  287,  294,  322,  339,  348,  360,
     368,  377,  386,  393,  403,  417,  440,  445,  451,  457,  473,  486,
     495,  503,  529,  552,  564,  574,  585,  593,  598,  605,  619,  627,
     636,  645,  663,  673,  681,  687,  698,  715,  723,  731,  740,  756,
     769,  774,  782,  789,  808,  821,  837,  863,  869,  876,  884,  892,
     898,  908,  915,  925,  933,  944,  949,  959,  966,  979,  986,  992,
    1016, 1025, 1034, 1042, 1050, 1056, 1066, 1071, 1076, 1084, 1091, 1097,
    1105, 1111, 1118, 1129, 1135, 1144, 1170, 1186, 1193, 1204, 1208, 1215,
    1223, 1231, 1239, 1260, 1274, 1284, 1295, 1301, 1311, 1322, 1329, 1338,
    1347, 1352, 1358, 1374, 1385, 1396, 1406, 1414, 1421, 1432, 1440, 1447,
    1456, 1467, 1475, 1486, 1494, 1502, 1508, 1514, 1526, 1546, 1559, 1570,
    1580, 1586, 1594, 1599, 1613, 1636, 1643, 1648, 1657, 1663, 1684, 1691,
    1706, 1715, 1720, 1732, 1741, 1748, 1757, 1768, 1774, 1782, 1790, 1808,
    1815, 1834, 1842, 1868, 1874, 1884, 1903, 1915, 1923, 1934, 1946, 1956,
    1965, 1974, 1989, 1997, 2009, 2048, 2054, 2063, 2072, 2092, 2098, 2107,
    2134, 2144, 2151, 2163, 2182, 2189, 2200, 2209, 2218, 2223, 2231, 2237,
    2255, 2263, 2270, 2283, 2305, 2312, 2319, 2327, 2346, 2360, 2373, 2406,
    2414, 2425, 2433, 2450, 2460, 2468, 2489, 2505, 2528, 2542, 2548, 2559,
    2566,
};

// Gives the same address on each call, that of the first row, so a record can be tested for being
// the C one by comparing pointers. Its symbols are a point for decimal, a comma for group and
// ASCII digits. The record is static and constant: the pointer stays good after any change of the
// default locale, and nobody owns or frees it.
const CkuvLocalePrivate *CkuvLocalePrivate::c() { return &locale_data[0]; }

// Finds the closest record in three steps: the exact language and country, else the first row of
// the language, else the C record. There is no failure sign, so a caller that must notice a
// missing language compares the result with the first row, as the language and country constructor
// of CkuvLocale does. Spanish/Mexico (111, 139) starts at row 95 and is found at row 106; Spanish
// with Germany (82) gives row 95, Spanish/Spain; Abkhazian (2) has no rows and gives row 0. The
// result points into the table itself, so locales share records and nothing is allocated.
const CkuvLocalePrivate *CkuvLocalePrivate::findLocale(CkuvLocale::Language language, CkuvLocale::Country country)
{
    // Protects the array read below. A negative language becomes a very large unsigned number, so
    // this one comparison covers both ends of the range. The country needs no such test: it is
    // only compared with the records and never used as an index, so an odd value simply matches
    // nothing.
    if (unsigned(language) > unsigned(CkuvLocale::LastLanguage))
        return &locale_data[0];
    // The language number is used directly as the index: German, 42, gives 58.
    kuint32 idx = locale_index[language];
    // This is the answer in each case except an exact country match further down. Being first in
    // its group is all that makes a country the default: Portuguese gives row 87, Portugal, and
    // swapping that row with the Brazil row below it would change what plain "pt" means.
    const CkuvLocalePrivate *d = &locale_data[idx];
    // Both tests save a walk that could find nothing better. Row 0 is the only C record, and a
    // language without rows has none to search. Likewise, each row after the first names a real
    // country, so asking for the default one would match none of them and end at d anyway.
    if (idx == 0 || country == CkuvLocale::DefaultCountry)
        return d;
    // Walks the rows of one language and stops at the first row of another, so the rows of a
    // language must stay together; one placed elsewhere would never be found. The order inside the
    // group matters only for the first row. German/Luxembourg (42, 125) passes rows 58, 59 and 60
    // and matches at row 61. For the last group the all-zero end row stops the walk: Nynorsk, 141,
    // has only row 125, and row 126 has language 0. Without that row a failed search there would
    // read past the table.
    for (const CkuvLocalePrivate *p = d; p->languageId == kuint32(language); ++p)
        if (p->countryId == kuint32(country))
            return p;
    // The language is known but has no row for this country, and the language wins: French asked
    // for with Germany gets French/France, with a comma for decimal and a no-break space for
    // group, rather than German or C symbols. The record keeps its own countryId, so country() and
    // name() then report France and "fr_FR", not the country that was asked for.
    return d;
}

} // namespace Zarvik
