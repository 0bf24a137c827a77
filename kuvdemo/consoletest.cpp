/*
 * Console checks that exercise the list, pointer and settings classes and print what they yield,
 * leaving the comparison with expected output to the reader. listTest works in memory only.
 * settingsTests first fills two settings objects, then reads an array from a protocol file whose
 * relative path depends on the working directory. Neither function returns a result or asserts
 * anything.
 */
#include "kuvdemo/consoletest.h"

#include "kernel/kuvlist.h"
#include "kernel/kuvobject.h"
#include "kernel/kuvpointer.h"
#include "kernel/settings/kuvsettings.h"
#include "kernel/tools/kuvpoint.h"
#include "kuvdemo/ilom/kuvilomconfig.h"

#include <iostream>

namespace Zarvik {

void listTest()
{
    std::cout << "++++++++++++list & vector test +++++++++++++" << std::endl;
    CkuvList<int> numbers;
    for (int n : {1, 2, 4, 8, 9})
        numbers.append(n);
    // Goes in front, so the loop prints 12, 1, 2, 4, 8, 9.
    numbers.prepend(12);
    for (int i = 0; i < numbers.size(); ++i)
        std::cout << numbers.at(i) << std::endl;
    CkuvPointer<CkuvObject> none;
    std::cout << "v: " << static_cast<const void *>(none.data()) << std::endl;
    CkuvList<CkuvPointer<CkuvObject>> pointers;
    // A null pointer is still an element: the list has size one and the loop prints one line.
    pointers.prepend(none);
    for (int i = 0; i < pointers.size(); ++i)
        std::cout << "obj: " << static_cast<const void *>(pointers.at(i).data()) << std::endl;
}

void settingsTests()
{
    std::cout << "===================style sheet===============" << std::endl;
    CkuvSettings *config = new CkuvSettings(CkuvString("test.config"), CkuvSettings::ConfFormat);
    config->beginGroup("Points");
    config->setValue("touch", CkuvVariant(CkuvPoint(800, 600)));
    config->setValue("fullScreen", CkuvVariant(true));
    config->endGroup();
    const CkuvStringList keys = config->allKeys();
    for (int i = 0; i < keys.size(); ++i)
        std::cout << keys.at(i).toAscii().constData() << std::endl;

    CkuvSettings *array = new CkuvSettings(CkuvString("array.ini"), CkuvSettings::IniFormat);
    array->beginWriteArray("Array");
    for (int i = 0; i < 50; ++i) {
        // The index must be set before the value, as it selects the entry written; the values run
        // from 8 at index 0 to 57 at index 49.
        array->setArrayIndex(i);
        array->setValue("a", CkuvVariant(i + 8));
    }
    array->endArray();
    delete array;
    delete config;

    CkuvSettings protocol(CkuvString("../../ilom/send/protocol.ini"), CkuvSettings::IniFormat);
    protocol.beginReadArray("List");
    // Falls back to 0 when the key is absent, which skips the read loop. A negative size also
    // passes the limit check below and reads nothing.
    int n = protocol.value("size", CkuvVariant(0)).toInt();
    // The list is the factory-host link's: no more than a frame can carry.
    if (n > CkuviLomConfig::MaxArraySize) {
        std::cout << "settingsTests: protocol.ini: array List of size " << n
                  << " refused: a frame carries at most " << int(CkuviLomConfig::MaxArraySize) << " entries"
                  << std::endl;
        // An oversized list is dropped whole rather than cut to the limit, so no entry of it is
        // read.
        n = 0;
    }
    std::cout << "arraysize: " << n << std::endl;
    for (int i = 0; i < n; ++i) {
        protocol.setArrayIndex(i);
        // The id is stored as hexadecimal text without needing a prefix: "1F" becomes 31 and is
        // printed back as 1f.
        const int id = protocol.value("id", CkuvVariant(CkuvString("0"))).toString().toInt(nullptr, 16);
        std::cout << std::hex << "value: " << id << std::endl;
    }
    // Hexadecimal output stays with the report's values only: the stream is
    // shared by every later print of the program.
    std::cout << std::dec;
    protocol.endArray();
}

} // namespace Zarvik
