#include "host/analytics.h"

#include "core/base.h"
#include "core/httpclient.h"
#include "core/initializations.h"
#include "core/settings.h"
#include "host/commandline.h"
#include "host/scripthooks.h"

namespace {

constexpr int32_t Version = 2000;
constexpr const char* Platform = "Linux-x86_64";

void Analytics() {
  if (ProgramCommandLine().Has("noanalytics")) return;
  try {
    SendUsageReport(TavikSettings().General.UsageReportURL->AsString());
  } catch (...) {
  }
}

}  // namespace

void RegisterUsageReport() { AddInitMethod(2, &Analytics, "Analytics", 0); }

std::string UsageReportUserAgent() {
  return Format("Mozilla/5.0 (compatible; Tavik/%d; Target/%s; Commit/%s)", Version, Platform, TavikCommit());
}

void SendUsageReport(const std::string& url) {
  // A plain-text address would let anyone on the way read and alter the
  // request; only a verified TLS endpoint is contacted.
  if (!url.starts_with("https://")) return;
  try {
    TTavikHTTPClient client;
    client.SetRequestHeader("User-Agent", UsageReportUserAgent());
    client.Get(url);
  } catch (...) {
  }
}
