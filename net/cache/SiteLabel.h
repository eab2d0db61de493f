#pragma once
#include <QString>

// The site a host belongs to, for grouping cached resources and finding a
// sibling host's icon: the label before the top-level name, skipping one
// generic top-level name ("com", "net", ...). Null when there is none.
//   img.news.shop.com -> shop, www.shop.com.cn -> shop, www.shop.co.uk -> co
QString siteLabelOfHost(const QString& host);
// The site label of the address's host.
QString siteLabelOfUrl(const QString& url);
// A site label that can safely name a folder: no separators, no control
// characters, not "." or "..".
bool isSafeSiteFolderName(const QString& label);
