#pragma once

// The clearing calls of the tab views that the settings rows run.
class IUserDataCleaner {
public:
    virtual ~IUserDataCleaner() = default;
    // Bit mask: 1 cookies, 2 disk caches, 4 saved form data, 8 favicons.
    virtual void cleanUserData(int kinds) = 0;
    virtual void cleanMyNavi() = 0;
    virtual void cleanHomePage() = 0;
};

// The tab views' own calls; the home page file is removed from the
// documents folder.
class VqWebViewDataCleaner : public IUserDataCleaner {
public:
    void cleanUserData(int kinds) override;
    void cleanMyNavi() override;
    void cleanHomePage() override;
};
