// The usage report: one anonymous GET, carrying nothing but its User-Agent,
// sent by the IDE's start-up stage 2 ("Analytics", priority 0). Script and
// dump processes never run that stage. It goes out only to the endpoint the
// "UsageReportURL" setting names, only over verified TLS, never with the
// noanalytics option; every failure is silent.
#pragma once

#include <string>

// "Mozilla/5.0 (compatible; Tavik/2000; Target/Linux-x86_64; Commit/" and
// the build's seven-digit commit, then ")".
std::string UsageReportUserAgent();

// Sends the request to url unless it is empty or not an "https://" address;
// swallows every error.
void SendUsageReport(const std::string& url);

// Adds the start-up task; the program entry calls it once, before stage 4.
void RegisterUsageReport();
