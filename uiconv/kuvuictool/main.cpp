// kuvuictool: compiles one form into a generated header, or lists the
// headers a form depends on. Its own messages go to standard error.
//
// A named output file is written beside its final place under a temporary
// name and renamed over it only when the compilation succeeded, so a failed
// run leaves an existing header as it was.

#include "kernel/codecs/kuvtextcodec.h"
#include "kernel/file/kuvfile.h"
#include "kernel/file/kuvtextstream.h"
#include "kernel/platform/kuvfileio.h"
#include "kernel/platform/kuvplatform.h"
#include "uiconv/kuvuidriver.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using namespace Zarvik;

static const char version[] = "4.0";

static void showHelp(const char *program)
{
    fprintf(stderr, "KUV user interface compiler %s.\n", version);
    fprintf(stderr,
            "Usage: %s [OPTION]... <UIFILE>\n\n"
            "  -h, -help                 display this help and exit\n"
            "  -v, -version              display version\n"
            "  -d, -dependencies         display the dependencies\n"
            "  -o <file>                 place the output into <file>\n"
            "  -tr <func>                use func() for i18n\n"
            "  -p, -no-protection        disable header protection\n\n",
            program);
}

// An argument is an option only when it is one of the option words exactly;
// anything else, "--help" included, is the input file name.
static bool is(const char *arg, const char *shortForm, const char *longForm)
{
    return (shortForm && strcmp(arg, shortForm) == 0) || strcmp(arg, longForm) == 0;
}

// The failure line stays as scripts match it; the reason the driver gives
// follows on a line of its own.
static void reportInvalid(const char *fileName, const CkuvUIDriver &driver)
{
    const std::string shown = fileName ? std::string(CkuvString::fromUtf8(fileName).toLocal8Bit().constData())
                                       : std::string("<stdin>");
    const std::string why = driver.errorString().toLocal8Bit().constData();
    fprintf(stderr, "File '%s' is not valid\n", shown.c_str());
    if (!why.empty())
        fprintf(stderr, "%s\n", why.c_str());
}

// Likewise: the fixed line, then the file and the reason.
static void cannotCreate(const std::string &path, const char *why)
{
    fprintf(stderr, "Could not create output file\n%s: %s\n", path.c_str(), why);
}

int main(int argc, char **argv)
{
    CkuvUIDriver driver;
    CkuvOption &option = driver.option();
    const char *fileName = nullptr;
    // The output file's name as the file calls take it: the argument's own
    // bytes (UTF-8 on Windows, whatever its code page).
    std::string finalPath;
    // UTF-8 arguments; file names with '/' between their parts.
    std::vector<std::string> args = kuv_utf8_arguments(argc, argv);

    for (int i = 1; i < argc; ++i) {
        const char *arg = args[i].c_str();
        if (is(arg, "-h", "-help")) {
            showHelp(argv[0]);
            return 0;
        } else if (is(arg, "-d", "-dependencies")) {
            option.dependencies = 1;
        } else if (is(arg, "-v", "-version")) {
            fprintf(stderr, "KUV user interface compiler %s.\n", version);
            return 0;
        } else if (is(arg, "-o", "-output") || is(arg, nullptr, "-postfix") || is(arg, "-tr", "-translate")) {
            if (i + 1 >= argc) {
                showHelp(argv[0]);
                return 1;
            }
            const char *value = args[++i].c_str();
            if (is(arg, "-o", "-output")) {
                finalPath = kuv_portable_path(value);
                option.outputFile = CkuvString::fromUtf8(finalPath.c_str());
            } else if (is(arg, nullptr, "-postfix")) {
                option.postfix = CkuvString::fromLatin1(value);
            } else {
                option.translateFunction = CkuvString::fromLatin1(value);
            }
        } else if (is(arg, "-p", "-no-protection")) {
            option.headerProtection = 0;
        } else {
            if (fileName) {
                showHelp(argv[0]);
                return 1;
            }
            args[i] = kuv_portable_path(args[i]);
            fileName = args[i].c_str();
        }
    }

    CkuvString inputFile;
    if (fileName)
        inputFile = CkuvString::fromUtf8(fileName);
    else
        option.headerProtection = 0;

    // A failing listing says only what the driver says (an old form).
    if (option.dependencies)
        return driver.printDependencies(inputFile) ? 0 : 1;

    // The output goes to a temporary file beside the named one.
    std::string tempPath;
    int tempFd = -1;
    CkuvFile file;
    CkuvTextStream *stream = nullptr;
    if (!finalPath.empty()) {
        tempPath = finalPath + ".XXXXXX";
        // Written through the descriptor mkstemp made: reopening the name
        // would write to whatever another process put there in between.
        tempFd = kuv_mkstemp(&tempPath[0]);
        const int mkstempError = errno;
        if (tempFd < 0 || !file.open(tempFd, KUV::WriteOnly)) {
            if (tempFd >= 0) {
                close(tempFd);
                kuv_unlink(tempPath.c_str());
            }
            cannotCreate(finalPath, tempFd < 0 ? strerror(mkstempError) : file.errorString().c_str());
            return 1;
        }
        stream = new CkuvTextStream(&file);
        stream->setCodec(CkuvTextCodec::codecForName("UTF-8"));
    }

    const bool ok = driver.compile(inputFile, stream);
    if (!ok)
        reportInvalid(fileName, driver);

    bool written = true;
    std::string why;
    if (stream) {
        stream->flush();
        delete stream;
        file.close();
        written = file.error() == CkuvFile::NoFileError;
        if (!written)
            why = file.errorString();
        // The file does not own the descriptor; a late write error shows here.
        if (close(tempFd) != 0 && written) {
            written = false;
            why = strerror(errno);
        }
        if (ok && written) {
            // A fresh temporary file is private; the header gets the usual mode.
            kuv_give_new_file_mode(tempPath.c_str());
            written = kuv_replace_file(tempPath.c_str(), finalPath.c_str()) == 0;
            if (!written)
                why = strerror(errno);
        }
        if (!ok || !written)
            kuv_unlink(tempPath.c_str());
        if (ok && !written)
            cannotCreate(finalPath, why.c_str());
    }
    return ok && written ? 0 : 1;
}
