// The builder's positional reader on arbitrary bytes: it must refuse or read,
// never crash or read outside the text, and whatever it reads must survive a
// write and a second read unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "project_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const fardel::ScriptReadResult read = fardel::readProjectScript(text);
    if (read.error != fardel::ScriptError::None) {
        if (read.error != fardel::ScriptError::Empty && read.message.empty()) std::abort();
        if (!read.script.files.empty()) std::abort();
        return 0;
    }
    // Values read from lines hold no line break, so the written script reads
    // back to the same project.
    if (!fardel::lineBreakIn(read.script).empty()) std::abort();
    const std::string written = fardel::writeProjectScript(read.script);
    const fardel::ScriptReadResult again = fardel::readProjectScript(written);
    if (again.error != fardel::ScriptError::None || fardel::writeProjectScript(again.script) != written)
        std::abort();
    return 0;
}
