// The registry store's REGEDIT4 reader on arbitrary text: what parses must
// write back to text that parses to the same text again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "registry_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const auto root = static_cast<fardel::RootKey>(data[0] % 3);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto hive = fardel::RegistryHive::parse(root, text);
    if (!hive) return 0;
    const std::string once = hive->serialize();
    const auto again = fardel::RegistryHive::parse(root, once);
    if (!again || again->serialize() != once) std::abort();
    for (const auto& key : hive->keys()) {
        for (const auto& value : key.values) (void)hive->readString(key.path, value.name);
    }
    return 0;
}
