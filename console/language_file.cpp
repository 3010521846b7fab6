#include "console/language_file.hpp"

#include "platform/files.hpp"

namespace console {

void ReadLanguageFile(std::uint8_t& language) {
    platform::RecordFile file;
    file.OpenExisting(LanguageFileName, 1);
    file.Read(&language);
    file.Close();
}

void WriteLanguageFile(std::uint8_t language) {
    platform::RecordFile file;
    file.Create(LanguageFileName, 1);
    file.Write(&language);
    file.Close();
}

}  // namespace console
