/*
 * Builds the policy text, appending each script hash to script-src after 'self'. Hashes go in as
 * given, so they must already carry the single quotes the policy syntax needs.
 */
#include "host/window/content_security_policy.h"

namespace kelo::host {

std::string content_security_policy(std::span<const std::string_view> script_hashes) {
  std::string script_sources = "'self'";
  for (std::string_view hash : script_hashes) {
    script_sources += ' ';
    script_sources += hash;
  }
  return "default-src 'self'; script-src " + script_sources +
         "; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self'; connect-src 'self'; "
         "object-src 'none'; frame-src 'none'; base-uri 'none'; form-action 'none'";
}

}  // namespace kelo::host
