/*
 * Supplies the device id and name. The id comes from the stored file if that yields one; otherwise
 * a new one is generated, written in the same format that the parser reads, and returned.
 */
#include "cloud/mobile_relay/device.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/json.h"
#include "common/utf8.h"
#include "common/uuid.h"
#include "config/data_dir.h"

namespace wexo::cloud::mobile_relay {

std::optional<std::string> parse_device_file(std::string_view text) {
  const json parsed = parse_or_null(text);
  if (!parsed.is_object()) return std::nullopt;
  const auto id = parsed.find("device_id");
  if (id == parsed.end() || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

std::string device_file_text(std::string_view device_id) {
  return json{{"device_id", std::string(device_id)}}.dump(2);
}

std::string get_device_id(const std::optional<std::filesystem::path>& file) {
  const std::filesystem::path path = file.value_or(config::data_dir() / kDeviceIdFile);
  {
    // The enclosing block closes this stream before the same path is opened for truncation below;
    // an open reader can block that on Windows.
    std::ifstream in(path, std::ios::binary);
    if (in) {
      std::ostringstream text;
      text << in.rdbuf();
      if (auto id = parse_device_file(text.str())) return *id;
    }
  }
  std::string id = new_uuid_v4();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << device_file_text(id);  // a failed write is ignored: the id still serves this caller
  return id;
}

std::string get_device_name() {
  for (const char* name : {"COMPUTERNAME", "HOSTNAME"}) {
    const char* value = std::getenv(name);
    // The null test must come first, because the UTF-8 check needs a real string. A rejected
    // COMPUTERNAME moves the loop on to HOSTNAME.
    if (value != nullptr && is_valid_utf8(value)) return value;
  }
  return std::string(kDefaultDeviceName);
}

}  // namespace wexo::cloud::mobile_relay
