#include "schema/owner_site_path.h"

#include "text/trim.h"

namespace pylorak {
namespace {

#ifdef _WIN32
constexpr std::string_view kSeparators = "\\/";
#else
constexpr std::string_view kSeparators = "/";
#endif

}  // namespace

std::string OwnerSiteDbPathFor(std::string_view registrationDbPath, std::int16_t& namePosition) {
  // The file name is what follows the last separator; taking the folder from there (rather than
  // from the first place the name occurs) keeps a folder whose own name contains the file name.
  const std::size_t cut = registrationDbPath.find_last_of(kSeparators);
  const std::size_t folderLength = cut == std::string_view::npos ? 0 : cut + 1;
  namePosition = static_cast<std::int16_t>(folderLength + 1);
  std::string path(txt::TrimSpaces(registrationDbPath.substr(0, folderLength)));
  return path + "pylorak.mdb";
}

}  // namespace pylorak
