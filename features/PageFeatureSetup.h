#pragma once

// Engine start: registers the page features with the seams below them (the
// server-data receiver, the ad-marker address builder, the app center of the
// link hooks and of the app-id post, the home-tab list).
void installPageFeatures();
