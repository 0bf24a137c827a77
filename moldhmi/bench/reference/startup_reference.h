#pragma once
// The work of the panel's start-up done with the libraries underneath the
// framework only: the fair reference of the start-up benchmark
// (moldhmi_startup_reference, and the raw parts measured in process).

#include <cairo.h>
#include <rapidjson/document.h>
#include <sqlite3.h>
#include <fstream>
#include <sstream>
#include <string>

namespace rawstartup {

// The pictures of the first composed frame: the status bar, the overview
// page and the pad's button, each at its label's place inside the label's
// one-pixel edge (x, y) and shown in at most w x h.
struct Placed {
    const char *file;
    int x, y, w, h;
};

inline const Placed firstPage[] = {
    {"StatusBarBG.png", 1, 1, 798, 50},       {"hand.png", 141, 1, 38, 40},
    {"LOGO.png", 381, 1, 129, 40},            {"taskcomm-off.png", 531, 1, 25, 20},
    {"taskhyb-off.png", 571, 1, 25, 20},      {"motoroff.png", 531, 28, 25, 21},
    {"heateroff.png", 571, 28, 25, 21},       {"ScreenShot.png", 711, 11, 30, 30},
    {"priv.png", 741, 11, 30, 30},            {"machine.png", 161, 309, 458, 159},
    {"LayoutBg.png", 101, 55, 598, 178},      {"clmp_pos.png", 231, 65, 40, 32},
    {"eject_pos.png", 231, 105, 40, 30},      {"inject_pos.png", 231, 145, 40, 30},
    {"nozzle_pos.png", 231, 185, 40, 30},     {"Temper.png", 151, 275, 478, 30},
    {"moldclose.png", 11, 315, 38, 39}, {"nozzleadv.png", 11, 355, 38, 39},
    {"inject.png", 11, 395, 38, 39},    {"hold.png", 11, 435, 38, 39},
    {"cool.png", 11, 475, 38, 39},      {"charge.png", 731, 315, 38, 39},
    {"inject.png", 731, 355, 38, 39},   {"nozzleret.png", 731, 395, 38, 39},
    {"moldopen.png", 731, 435, 38, 39}, {"eject.png", 731, 475, 38, 39},
    {"numPad.png", 11, 61, 62, 62},
};

inline long long int64Of(const rapidjson::Value &item, const char *key)
{
    const auto it = item.FindMember(key);
    return it != item.MemberEnd() && it->value.IsNumber() ? it->value.GetInt64() : 0;
}

// The dictionary parsed with RapidJSON into the mirror's table of a fresh
// sqlite file: one prepared statement in one transaction.
inline bool loadDictionary(const char *json, const char *mirror)
{
    std::ifstream in(json);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("kuv") || !doc["kuv"].IsArray())
        return false;
    sqlite3 *db = nullptr;
    if (sqlite3_open(mirror, &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK &&
              sqlite3_exec(db,
                           "CREATE TABLE kuv(ID INTEGER PRIMARY KEY, NameID TEXT, CommSource INTEGER, RW INTEGER, "
                           "Block INTEGER, ValueT INTEGER, Value NUMERIC, DefValue NUMERIC, Max NUMERIC, Min NUMERIC, "
                           "Unit INTEGER, CUnit INTEGER)",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt *st = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO kuv VALUES(?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr) == SQLITE_OK;
    for (const auto &e : doc["kuv"].GetArray()) {
        if (!ok || !e.IsObject())
            break;
        sqlite3_bind_int64(st, 1, int64Of(e, "ID"));
        const auto name = e.FindMember("NameID");
        if (name != e.MemberEnd() && name->value.IsString())
            sqlite3_bind_text(st, 2, name->value.GetString(), int(name->value.GetStringLength()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(st, 2);
        int col = 3;
        for (const char *k : {"CommSource", "RW", "Block", "ValueT", "Value", "DefValue", "Max", "Min", "Unit", "CUnit"})
            sqlite3_bind_int64(st, col++, int64Of(e, k));
        ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The first page's pictures decoded and painted onto `frame` (800 x 600).
inline bool drawFirstPage(cairo_surface_t *frame)
{
    cairo_t *cr = cairo_create(frame);
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    bool ok = true;
    for (const Placed &p : firstPage) {
        cairo_surface_t *picture = cairo_image_surface_create_from_png((std::string("res/") + p.file).c_str());
        ok = cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS && ok;
        cairo_save(cr);
        cairo_rectangle(cr, p.x, p.y, p.w, p.h);
        cairo_clip(cr);
        cairo_set_source_surface(cr, picture, p.x, p.y);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(picture);
    }
    cairo_destroy(cr);
    cairo_surface_flush(frame);
    return ok;
}

} // namespace rawstartup

