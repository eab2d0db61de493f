#pragma once
#include "engine/page/IPageDocumentHook.h"
#include "services/safety/URLSafeClient.h"
#include <optional>

// The engine page's side of the URL-safety check: each new main-frame
// document is checked unless setting 82 holds 2, and a level that differs
// from the document's kept one (unset at its start) goes to the page.
class DocumentSafetyHook final : public IPageDocumentHook, public URLSafeClient {
public:
    explicit DocumentSafetyHook(LevelSink sink);

    // Installs the factory of these hooks for every engine page made later.
    static void install();
    // Runs URLSafeManager::shutdown; a step of the engine's shutdown command.
    static void shutdownStep();

    void documentStarted(const QUrl& url) override;
    void onResult(const QString& host, int level) override;

private:
    LevelSink m_sink;
    std::optional<int> m_level;
};
