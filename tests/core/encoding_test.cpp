/*
 * Checks the base encodings in both directions and the one-time codes built on a base32 secret.
 * Decoding never reports bad input; it returns what it had decoded up to that point. The
 * time-based code is checked against the counter-based one, which is itself checked against fixed
 * values.
 */
#include "core/encoding.h"

#include <gtest/gtest.h>

#include <ctime>

TEST(BaseEncoding, Rfc4648Vectors) {
  struct Case { EBaseEncoding enc; const char* in; const char* out; };
  // The bytes fb ff split into the six-bit values 62, 63 and 60, so they reach the two characters
  // in which b64 and b64URL differ.
  const Case cases[] = {
      {EBaseEncoding::b64, "f", "Zg=="},          {EBaseEncoding::b64, "fo", "Zm8="},
      {EBaseEncoding::b64, "foobar", "Zm9vYmFy"}, {EBaseEncoding::b32, "f", "MY======"},
      {EBaseEncoding::b32, "fooba", "MZXW6YTB"},  {EBaseEncoding::b32, "foobar", "MZXW6YTBOI======"},
      {EBaseEncoding::b32Hex, "f", "CO======"},   {EBaseEncoding::b32Hex, "foobar", "CPNMUOJ1E8======"},
      {EBaseEncoding::b16, "foobar", "666F6F626172"},
      {EBaseEncoding::b64URL, "\xfb\xff", "-_8="},  {EBaseEncoding::b64, "\xfb\xff", "+/8="},
      {EBaseEncoding::b64, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BaseEncode(c.enc, c.in), c.out) << c.in;
    EXPECT_EQ(BaseDecode(c.enc, c.out), c.in) << c.out;
  }
}

TEST(BaseEncoding, DecodingStopsQuietly) {
  // Line breaks are skipped, but another character outside the alphabet ends the decoding and
  // keeps the bytes before it.
  EXPECT_EQ(BaseDecode(EBaseEncoding::b64, "Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(BaseDecode(EBaseEncoding::b64, "Zm9v*YmFy"), "foo");
  EXPECT_EQ(BaseDecode(EBaseEncoding::b64, "Zm9v!"), "foo");
  EXPECT_EQ(BaseDecode(EBaseEncoding::b32, "mzxw6"), "");  // lower case is outside the alphabet
  // 66 decodes to f; the lower-case ff is outside the alphabet and ends it.
  EXPECT_EQ(BaseDecode(EBaseEncoding::b16, "66ff"), "f");
  EXPECT_EQ(BaseEncode(static_cast<EBaseEncoding>(9), "x"), "");
  EXPECT_EQ(BaseDecode(static_cast<EBaseEncoding>(9), "eA=="), "");
}

TEST(OneTimeCodes, Rfc4226AppendixD) {
  const char* secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";  // "12345678901234567890"
  const int32_t want[] = {755224, 287082, 359152, 969429, 338314, 254676, 287922, 162583, 399871, 520489};
  for (int32_t counter = 0; counter < 10; ++counter) EXPECT_EQ(HOTPCalculateToken(secret, counter), want[counter]);
  // The same secret in lower case gives the same codes.
  EXPECT_EQ(HOTPCalculateToken("gezdgnbvgy3tqojqgezdgnbvgy3tqojq", 0), 755224);
}

TEST(OneTimeCodes, TotpIsHotpOfTheCurrentStep) {
  const char* secret = "GEZDGNBVGY3TQOJQ";
  for (int attempt = 0; attempt < 3; ++attempt) {
    const time_t step = time(nullptr) / 30;
    const int32_t totp = TOTPCalculateToken(secret);
    const int32_t hotp = HOTPCalculateToken(secret, static_cast<int32_t>(step));
    // The clock is read separately here and inside TOTPCalculateToken, so the codes are compared
    // only if the 30-second step stayed the same.
    if (time(nullptr) / 30 != step) continue;  // crossed a step boundary; try again
    EXPECT_EQ(totp, hotp);
    // A counter of -1 stands for the current time step.
    EXPECT_EQ(HOTPCalculateToken(secret, -1), hotp);
    return;
  }
}
