// Reading a server description file (XML property list).
#include <iconv.h>
#include <plist/plist.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <type_traits>

#include "VantrelProtocol.h"
#include "VyrelSim.h"

namespace vyrelsim {

namespace {

// The file is UTF-8; the frameworks speak Mac Roman. Characters Mac Roman
// lacks become "?".
std::string ToMacRoman(const std::string& utf8) {
  // ASCII bytes are the same in both encodings, so such text skips the converter.
  bool ascii = true;
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  if (ascii) return utf8;
  iconv_t cd = iconv_open("MACINTOSH", "UTF-8");
  // Without a converter the text goes through unconverted rather than failing the load.
  if (cd == reinterpret_cast<iconv_t>(-1)) return utf8;
  std::string out;
  // iconv takes a pointer to non-const input and moves it along, so it works on a copy.
  std::string in = utf8;
  char* src = in.data();
  size_t left = in.size();
  char buffer[256];
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    // E2BIG just means the 256-byte buffer is full; the next round goes on with an empty one.
    // Other errors leave src at the character that failed, with what came before it already in
    // out.
    if (rc == static_cast<size_t>(-1) && errno != E2BIG) {
      out.push_back('?');
      // Skip the rest of the character that would not convert.
      do {
        // Steps over the lead byte, then over continuation bytes of the form 10xxxxxx, so a
        // character such as E6 97 A5 gives one "?" and not three. Taking at least one byte also
        // guarantees that the loop ends.
        ++src;
        --left;
      } while (left > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80);
    }
  }
  iconv_close(cd);
  return out;
}

// Turns the parsed tree into a Description. The methods return false on the first problem after
// recording a message with the path to the node, such as "Devices[0].Trays[1].Name: expected a
// string", and callers pass the false straight up. Text and Int demand a node; the Opt methods,
// TextList, Array and Dict accept a missing one and leave the target as it was, so defaults set
// beforehand survive. Nodes are borrowed from the tree, which ParseDescription owns.
struct Reader {
  std::string error;

  // Keeps the first message, which is the one nearest the cause, and returns false so that callers
  // can write return Fail(...).
  bool Fail(const std::string& what) {
    if (error.empty()) error = what;
    return false;
  }

  plist_t Item(plist_t dict, const char* key) { return plist_dict_get_item(dict, key); }

  bool Text(plist_t node, const std::string& where, std::string* out) {
    if (!node || plist_get_node_type(node) != PLIST_STRING) return Fail(where + ": expected a string");
    char* s = nullptr;
    plist_get_string_val(node, &s);
    *out = ToMacRoman(s ? s : "");
    // plist_get_string_val hands out a copy that the caller must free.
    free(s);
    return true;
  }

  bool Int(plist_t node, const std::string& where, int64_t* out) {
    if (!node || plist_get_node_type(node) != PLIST_UINT) return Fail(where + ": expected an integer");
    uint64_t v = 0;
    plist_get_uint_val(node, &v);
    *out = static_cast<int64_t>(v);
    return true;
  }

  // A string, or an integer rendered in decimal.
  bool Value(plist_t node, const std::string& where, std::string* out) {
    // An integer 600 becomes "600", so numbers in the file need not be quoted. The result of Int
    // can be ignored because the type has just been checked.
    if (node && plist_get_node_type(node) == PLIST_UINT) {
      int64_t v = 0;
      Int(node, where, &v);
      *out = std::to_string(v);
      return true;
    }
    return Text(node, where, out);
  }

  bool OptText(plist_t dict, const char* key, const std::string& where, std::optional<std::string>* out) {
    plist_t n = Item(dict, key);
    // Absence is success with *out unset; a node that is present but not a string is an error.
    if (!n) return true;
    std::string s;
    if (!Text(n, where + "." + key, &s)) return false;
    *out = s;
    return true;
  }

  bool OptInt(plist_t dict, const char* key, const std::string& where, int64_t* out) {
    plist_t n = Item(dict, key);
    return !n || Int(n, where + "." + key, out);
  }

  // Appends to *out without clearing it. Elements may be strings or integers, as Value takes both.
  bool TextList(plist_t node, const std::string& where, std::vector<std::string>* out) {
    if (!node) return true;
    if (plist_get_node_type(node) != PLIST_ARRAY) return Fail(where + ": expected an array");
    for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
      std::string s;
      if (!Value(plist_array_get_item(node, i), where + "[" + std::to_string(i) + "]", &s)) return false;
      out->push_back(s);
    }
    return true;
  }

  // Calls each with a dictionary element and its path, and stops at the first false. The callback
  // must have called Fail itself, since no message is added here.
  template <typename F>
  bool Array(plist_t node, const std::string& where, F each) {
    if (!node) return true;
    if (plist_get_node_type(node) != PLIST_ARRAY) return Fail(where + ": expected an array");
    for (uint32_t i = 0; i < plist_array_get_size(node); ++i) {
      plist_t item = plist_array_get_item(node, i);
      std::string at = where + "[" + std::to_string(i) + "]";
      if (plist_get_node_type(item) != PLIST_DICT) return Fail(at + ": expected a dictionary");
      if (!each(item, at)) return false;
    }
    return true;
  }

  // Calls each with a key, its value and its path. The key is passed as it stands in the file, so
  // callbacks that need Mac Roman convert it themselves.
  template <typename F>
  bool Dict(plist_t node, const std::string& where, F each) {
    if (!node) return true;
    if (plist_get_node_type(node) != PLIST_DICT) return Fail(where + ": expected a dictionary");
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    bool ok = true;
    for (;;) {
      char* key = nullptr;
      plist_t value = nullptr;
      plist_dict_next_item(node, it, &key, &value);
      // A null key marks the end of the dictionary.
      if (!key) break;
      std::string k = key;
      free(key);
      // After a failure the loop runs on to the end without calling each, still freeing the keys
      // it is handed.
      if (ok && !each(k, value, where + "." + k)) ok = false;
    }
    free(it);
    return ok;
  }

  // PrettyName is the one required entry. Trays and colorants are first turned into numbered
  // attributes, and the Attributes dictionary is applied last so that it can replace them.
  bool Device_(plist_t d, const std::string& at, Device* dev) {
    if (!Text(Item(d, "PrettyName"), at + ".PrettyName", &dev->prettyName)) return false;
    if (!OptText(d, "StatusMessage", at, &dev->statusMessage)) return false;
    if (!OptText(d, "AlertMessage", at, &dev->alertMessage)) return false;
    // Tray records are made unless the file switches them off with TrayRecords set to false.
    bool records = true;
    if (plist_t r = Item(d, "TrayRecords")) {
      if (plist_get_node_type(r) != PLIST_BOOLEAN) return Fail(at + ".TrayRecords: expected a boolean");
      uint8_t b = 0;
      plist_get_bool_val(r, &b);
      records = b != 0;
    }
    auto& attrs = dev->attributes;
    int trays = 0;
    bool ok = Array(Item(d, "Trays"), at + ".Trays", [&](plist_t t, const std::string& w) {
      // Numbers start at 1 while the paths in messages start at 0: Trays[1] fills vidInput2Name,
      // vidInput2MaxCapacity and so on.
      int n = ++trays;
      std::string p = "vidInput" + std::to_string(n);
      std::optional<std::string> name, media, alt, type, record;
      int64_t max = 0, level = 0;
      if (!OptText(t, "Name", w, &name) || !OptText(t, "MediaName", w, &media) ||
          !OptText(t, "MediaAltName", w, &alt) || !OptText(t, "MediaType", w, &type) ||
          !OptText(t, "RecordMediaName", w, &record) || !OptInt(t, "MaxCapacity", w, &max) ||
          !OptInt(t, "CurrentLevel", w, &level))
        return false;
      if (name) attrs[p + "Name"] = {*name};
      // Capacity and level are written even when the file omits them, as "0"; the optional texts
      // below produce no attribute when missing.
      attrs[p + "MaxCapacity"] = {std::to_string(max)};
      attrs[p + "CurrentLevel"] = {std::to_string(level)};
      if (media) attrs[p + "MediaName"] = {*media};
      if (alt) attrs["vidMedia" + std::to_string(n) + "Name"] = {*alt};
      if (type) attrs[p + "MediaType"] = {*type};
      if (records) {
        TrayRecord rec{static_cast<int32_t>(max), static_cast<int32_t>(level), {}};
        // RecordMediaName takes precedence over MediaName, even when it is empty. An empty
        // RecordMediaName therefore gives a record without media for a tray that still has its
        // MediaName attribute.
        std::string recordName = record ? *record : media.value_or("");
        if (!recordName.empty()) {
          rec.media.push_back(recordName);
          // The type is stored as the second entry, so it is added just when a name precedes it.
          if (type) rec.media.push_back(*type);
        }
        // Added even with no media, so the records stay in step with the trays by position.
        dev->trayRecords.push_back(rec);
      }
      return true;
    });
    if (!ok) return false;
    // Written after the walk, when the count is final; a device without trays gets "0".
    attrs["vidInputNumOfTrays"] = {std::to_string(trays)};
    int colorants = 0;
    // Same scheme as the trays: the second colorant fills vidMarkerColorant2Value and the
    // vidMarkerSupply2 attributes.
    ok = Array(Item(d, "Colorants"), at + ".Colorants", [&](plist_t c, const std::string& w) {
      int n = ++colorants;
      std::optional<std::string> name;
      int64_t max = 0, level = 0;
      if (!OptText(c, "Name", w, &name) || !OptInt(c, "MaxCapacity", w, &max) || !OptInt(c, "Level", w, &level))
        return false;
      if (name) attrs["vidMarkerColorant" + std::to_string(n) + "Value"] = {*name};
      attrs["vidMarkerSupply" + std::to_string(n) + "MaxCapacity"] = {std::to_string(max)};
      attrs["vidMarkerSupply" + std::to_string(n) + "Level"] = {std::to_string(level)};
      return true;
    });
    if (!ok) return false;
    attrs["vidMarkerColorantNumOfColorants"] = {std::to_string(colorants)};
    // Explicit attributes win over the ones made from trays and colorants.
    return Dict(Item(d, "Attributes"), at + ".Attributes", [&](const std::string& key, plist_t v, const std::string& w) {
      std::vector<std::string> values;
      // An array gives an attribute with several values, a lone string or integer one with a
      // single value.
      if (plist_get_node_type(v) == PLIST_ARRAY) {
        if (!TextList(v, w, &values)) return false;
      } else {
        std::string s;
        if (!Value(v, w, &s)) return false;
        values.push_back(s);
      }
      // Assignment replaces the whole list, so values made from a tray are not mixed with explicit
      // ones.
      attrs[ToMacRoman(key)] = values;
      return true;
    });
  }

  // Without a Faults dictionary *out keeps its initial state.
  bool Faults_(plist_t f, Faults* out) {
    if (!f) return true;
    if (plist_get_node_type(f) != PLIST_DICT) return Fail("Faults: expected a dictionary");
    if (plist_t r = Item(f, "RefuseConnections")) {
      if (plist_get_node_type(r) != PLIST_BOOLEAN) return Fail("Faults.RefuseConnections: expected a boolean");
      uint8_t b = 0;
      plist_get_bool_val(r, &b);
      out->refuseConnections = b != 0;
    }
    // Reads a dictionary from call name to integer into a map, with the call name as key.
    auto ints = [&](const char* key, std::map<std::string, int>* m) {
      return Dict(Item(f, key), std::string("Faults.") + key, [&](const std::string& call, plist_t v, const std::string& w) {
        int64_t n = 0;
        if (!Int(v, w, &n)) return false;
        (*m)[call] = static_cast<int>(n);
        return true;
      });
    };
    // Reads a list of call names into a set, so a name given twice counts once. The set is filled
    // after the whole list has been read without error.
    auto names = [&](const char* key, std::set<std::string>* s) {
      std::vector<std::string> list;
      if (!TextList(Item(f, key), std::string("Faults.") + key, &list)) return false;
      s->insert(list.begin(), list.end());
      return true;
    };
    return ints("Fail", &out->fail) && ints("Delay", &out->delayMs) &&
           names("CloseMidAnswer", &out->closeMidAnswer) && names("Garbage", &out->garbage);
  }

  bool Limits_(plist_t l, Limits* out) {
    if (!l) return true;
    if (plist_get_node_type(l) != PLIST_DICT) return Fail("Limits: expected a dictionary");
    // Reads one limit, refusing values outside 1 to max; 0 is an error, not a way to switch a
    // limit off. A missing key leaves the field's initial value. The max passed in must fit the
    // field's type, because the value is cast to it.
    auto positive = [&](const char* key, int64_t max, auto* field) {
      plist_t n = Item(l, key);
      if (!n) return true;
      std::string where = std::string("Limits.") + key;
      int64_t v = 0;
      if (!Int(n, where, &v)) return false;
      if (v < 1 || v > max) return Fail(where + ": expected a number from 1 to " + std::to_string(max));
      *field = static_cast<std::remove_pointer_t<decltype(field)>>(v);
      return true;
    };
    // The 1 is widened before the shift, as shifting a 32-bit int by 40 is undefined. The idle
    // limit tops out at 86,400,000, which an int can hold.
    return positive("RequestLogBytes", int64_t(1) << 40, &out->requestLogBytes) &&
           positive("MaxConnections", 65536, &out->maxConnections) &&
           positive("IdleTimeout", 24 * 3600 * 1000, &out->idleTimeoutMs);
  }

  // Reads the sections in a fixed order through one chain of &&, so the first failing section ends
  // the parse and later ones are not looked at. Root keys that are not asked for here pass without
  // a message.
  bool Parse(plist_t root, Description* d) {
    if (!root || plist_get_node_type(root) != PLIST_DICT) return Fail("the description is not a dictionary");
    bool ok =
        Dict(Item(root, "Features"), "Features", [&](const std::string& k, plist_t v, const std::string& w) {
          std::string s;
          if (!Value(v, w, &s)) return false;
          // Appended as pairs, so the features keep the order in which the dictionary yields them.
          d->features.emplace_back(ToMacRoman(k), s);
          return true;
        }) &&
        OptText(root, "DefaultLocale", "", &d->defaultLocale) &&
        OptText(root, "DefaultEncoding", "", &d->defaultEncoding) &&
        TextList(Item(root, "Locales"), "Locales", &d->locales) &&
        TextList(Item(root, "Encodings"), "Encodings", &d->encodings) &&
        Array(Item(root, "Devices"), "Devices", [&](plist_t dev, const std::string& w) {
          // Built in a local and moved into the list once complete, so a device that fails halfway
          // is not added.
          Device device;
          if (!Device_(dev, w, &device)) return false;
          d->devices.push_back(std::move(device));
          return true;
        }) &&
        Array(Item(root, "ColorSettings"), "ColorSettings", [&](plist_t k, const std::string& w) {
          ColorKeyword kw;
          if (!Text(Item(k, "Keyword"), w + ".Keyword", &kw.keyword) || !OptText(k, "Default", w, &kw.defaultValue) ||
              !TextList(Item(k, "Values"), w + ".Values", &kw.values))
            return false;
          d->colorSettings.push_back(std::move(kw));
          return true;
        }) &&
        OptText(root, "MixedMediaDefault", "", &d->mixedMediaDefault) &&
        Array(Item(root, "Localization"), "Localization", [&](plist_t e, const std::string& w) {
          LocalizedText t;
          std::optional<std::string> locale;
          if (!OptText(e, "Context", w, &t.context) || !Text(Item(e, "Text"), w + ".Text", &t.text) ||
              !Text(Item(e, "Value"), w + ".Value", &t.value) || !OptText(e, "Locale", w, &locale))
            return false;
          // An entry without a Locale is stored with an empty one, the same as an entry whose
          // Locale is the empty string.
          t.locale = locale.value_or("");
          d->localization.push_back(std::move(t));
          return true;
        }) &&
        Array(Item(root, "Profiles"), "Profiles", [&](plist_t p, const std::string& w) {
          std::string desc, id;
          if (!Text(Item(p, "Description"), w + ".Description", &desc) || !Text(Item(p, "ID"), w + ".ID", &id))
            return false;
          d->profiles.emplace_back(desc, id);
          return true;
        }) &&
        Array(Item(root, "DeviceLinks"), "DeviceLinks", [&](plist_t l, const std::string& w) {
          DeviceLink link;
          if (!Text(Item(l, "Source"), w + ".Source", &link.source) ||
              !Text(Item(l, "Destination"), w + ".Destination", &link.destination) ||
              !Text(Item(l, "Name"), w + ".Name", &link.name))
            return false;
          d->deviceLinks.push_back(std::move(link));
          return true;
        });
    if (!ok) return false;
    // OptInt writes 64 bits, hence the wider local; without a Jobs key it stays 0.
    int64_t jobs = 0;
    if (!OptInt(root, "Jobs", "", &jobs)) return false;
    d->jobs = static_cast<int32_t>(jobs);
    return Faults_(Item(root, "Faults"), &d->faults) && Limits_(Item(root, "Limits"), &d->limits);
  }
};

}  // namespace

// Fills *out just on success, so a failed parse leaves the caller's description untouched. The
// error pointer may be null; out may not.
bool ParseDescription(const std::string& xml, Description* out, std::string* error) {
  plist_t root = nullptr;
  if (!xml.empty()) plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
  // Frees the tree on return. That is fine for the result, since Reader copies texts out of the
  // nodes.
  vtproto::Plist owned(root);
  Reader reader;
  Description d;
  if (!root) reader.Fail("not an XML property list");
  bool ok = root && reader.Parse(root, &d);
  if (!ok) {
    if (error) *error = reader.error;
    return false;
  }
  *out = std::move(d);
  return true;
}

// Reads the whole file into memory before parsing. An empty file opens without error and is then
// reported by ParseDescription as not being an XML property list.
bool LoadDescription(const std::string& path, Description* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseDescription(text.str(), out, error);
}

}  // namespace vyrelsim
