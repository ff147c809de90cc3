#pragma once
// Plays a stored page onto a painter: the one routine that reads page
// records. Texts are laid out here, once, in page units: decoded by their
// font's charset, measured with the font engine at the measuring resolution
// (as generation measures them), broken into lines (CR, LF, CR LF, and with
// ptaWordWrap where the box is full, by the rule generation uses) and
// aligned in their boxes.
//
// A player caches what many pages share: fonts resolved per font number and
// the layout of every text it has played (at most 8192 per font, emptied
// between pages when full). A font number is checked against the resources
// once per page, so a player can serve a store that was cleared and refilled
// with other fonts under the same numbers. One player per thread.

#include <memory>

class TPageMetafile;
class TPageResources;
class TPagePainter;

class TPagePlayer {
 public:
  TPagePlayer();
  ~TPagePlayer();
  TPagePlayer(const TPagePlayer&) = delete;
  TPagePlayer& operator=(const TPagePlayer&) = delete;

  // BeginPage, the page's records in order, EndPage.
  void Play(const TPageMetafile& Page, const TPageResources& Resources, TPagePainter& Painter);

  // Forgets cached layouts.
  void ClearCache();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// One-off form, with a player of its own.
void PlayPage(const TPageMetafile& Page, const TPageResources& Resources, TPagePainter& Painter);
