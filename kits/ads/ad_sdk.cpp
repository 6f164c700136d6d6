/*
 * Turns ad error codes and formats into fixed text for messages, one switch per enum with a
 * fallback return after it.
 */
#include "kits/ads/ad_sdk.h"

namespace kits::ads {

const char* errorName(ErrorCode code) {
  switch (code) {
    case ErrorCode::NoFill: return "NoFill";
    case ErrorCode::AdLoadFailed: return "AdLoadFailed";
    case ErrorCode::NetworkError: return "NetworkError";
    case ErrorCode::NetworkTimeout: return "NetworkTimeout";
    case ErrorCode::NoNetwork: return "NoNetwork";
    case ErrorCode::FullscreenAdAlreadyShowing: return "FullscreenAdAlreadyShowing";
    case ErrorCode::FullscreenAdNotReady: return "FullscreenAdNotReady";
    case ErrorCode::DontKeepActivitiesEnabled: return "DontKeepActivitiesEnabled";
    // Leaves the switch for the return below, which also catches a value outside the enum, so the
    // caller never gets null.
    case ErrorCode::Unspecified: break;
  }
  return "Unspecified";
}

const char* formatName(Format f) {
  switch (f) {
    case Format::Interstitial: return "interstitial";
    case Format::Rewarded: return "rewarded";
    case Format::RewardedInterstitial: return "rewarded interstitial";
    case Format::Banner: return "banner";
    case Format::MRec: return "medium rectangle";
    case Format::AppOpen: return "app-open";
  }
  // Reached only by a value cast from outside the enum, since each format returns above.
  return "?";
}

}  // namespace kits::ads
