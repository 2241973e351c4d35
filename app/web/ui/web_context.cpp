/*
 * Holds the shared profile, created on the first Profile call, and expands page addresses in two
 * passes.
 */
#include "web/ui/web_context.h"

#include "web/ui/web_profile.h"

namespace velq {

WebContext::WebContext(Setup setup, QObject* parent) : QObject(parent), setup_(std::move(setup)) {}

QWebEngineProfile* WebContext::Profile() {
    if (!profile_)
        profile_ = MakeServiceProfile(this, setup_.data_dir, setup_.version_tag);
    return profile_;
}

std::string WebContext::ExpandForPage(std::string_view url) const {
    if (!setup_.expand)
        return std::string(url);
    const std::string plain = setup_.expand(url, false);
    // The listed check runs on the address without secrets, so secret macros cannot change which
    // origin is judged.
    return origins_.IsListed(plain) ? setup_.expand(url, true) : plain;
}

} // namespace velq
