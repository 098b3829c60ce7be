#include "xml.hpp"

#if defined(JOINERY_FUZZ_LIBXML2)
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#endif

#include <cstring>

namespace joinery::fuzzing {

#if defined(JOINERY_FUZZ_LIBXML2)

namespace {

void quiet(void*, const char*, ...) {}

// The text elements below `n`, in document order, with an explicit stack:
// a document may nest groups deeply.
void collect(xmlNode* root, xml_reading& out) {
  std::vector<xmlNode*> pending{root};
  while (!pending.empty()) {
    xmlNode* n = pending.back();
    pending.pop_back();
    if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), "text") == 0) {
      xmlChar* content = xmlNodeGetContent(n);
      out.texts.emplace_back(content != nullptr ? reinterpret_cast<const char*>(content) : "");
      xmlFree(content);
      xmlChar* family = xmlGetProp(n, reinterpret_cast<const xmlChar*>("font-family"));
      out.font_families.emplace_back(family != nullptr ? reinterpret_cast<const char*>(family) : "");
      xmlFree(family);
    }
    std::vector<xmlNode*> children;
    for (xmlNode* c = n->children; c != nullptr; c = c->next) children.push_back(c);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

}  // namespace

bool xml_available() noexcept { return true; }

xml_reading read_xml(std::string_view document) {
  static const bool initialised = [] {
    xmlInitParser();
    xmlSetGenericErrorFunc(nullptr, quiet);
    return true;
  }();
  (void)initialised;
  xml_reading out;
  xmlDoc* doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "document.svg", nullptr,
                              XML_PARSE_NONET | XML_PARSE_HUGE | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) {
    const xmlError* e = xmlGetLastError();
    out.error = e != nullptr && e->message != nullptr ? e->message : "not well-formed";
    return out;
  }
  out.well_formed = true;
  collect(xmlDocGetRootElement(doc), out);
  xmlFreeDoc(doc);
  return out;
}

#else

bool xml_available() noexcept { return false; }

xml_reading read_xml(std::string_view) { return {false, "libxml2 was not found: no document can be read", {}, {}}; }

#endif

}  // namespace joinery::fuzzing
