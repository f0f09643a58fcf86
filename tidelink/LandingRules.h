#pragma once

// When the game may show its landing page: never on the devices the installation lists, never
// while an upsell screen exists; the first request of a run always; later ones only on the
// platforms the pages were made for (or in developer mode), not soon after a suspend and not
// sooner than the site's sleep time after the last one.

namespace tidelink
{

// The rules of one request; a request they allow counts as shown. Owner thread only.
bool LandingRulesAllow();
// True for the first landing page of the run only: that one appears without sliding.
bool TakeFirstLandingPage();

// A new run: no landing yet, and the next landing page appears without sliding.
void ResetLandingRunForTesting();
// Comma-separated device ids in place of the installation's list; null puts that back.
void SetNoLandingDevicesForTesting(const char* list);

} // namespace tidelink
