// The text pages: the two-screen credits list, and after the parade the
// early-exit message or the closing page. Lines meant to fill the screen
// width are exactly 80 characters and written without a line end, so that
// they wrap at the edge without leaving an empty row.
#include "memorial/memorial.h"
#include "platform/pc.h"

namespace memorial {

const std::array<std::string_view, 24> CreditsFirstScreen = {
    "These are the people who made the board rule: (in the order i think of them)",
    "",
    "Ember Quill: Sysop, host, heart.",
    "Tinwhistle: Co-sysop, wrote half the menus and fixed the other half.",
    "Marrowgate: Ran the file bases like a librarian with a grudge against dupes",
    "     and a weakness for old ANSI art.",
    "Kestrel Nine: Kept the message bases alive at three in the mornings.",
    "Oddsock: Drew the logins, the menus and half the bulletins.",
    "Lampwick: Lent the board his second phone line, and never once asked",
    "        for it.",
    "Quiet Ferret: Read all the messages, replied to none, knew what they all meant.",
    "Hobnail: Ran the trivia door for two years and somehow never let anyone win on",
    "the questions he set.",
    "Velvet Static: Brought the modem when ours burnt out, then the desk fan, and",
    "then the power strip, and then the whole spare machine that ran the nodes.",
    "We still owe him one.",
    "Nitrate, Sable Fen, Grue Patrol: The night shift. They posted, we slept. :)",
    "And let's not forget...",
    "Me: First caller, final caller, top poster, set up the message bases to look",
    "nifty (like this: Advanced Security), wrote all the application's questions,",
    "kept the user list honest, and always hung around in chat long after the crowd",
    "had left.",
    "Note-I couldn't include EVERYONE, or this file would be huge. Sorry i didn't",
    "mention the entire contents of USERS.DAT. :) Oh, i have more to say. Hit a key.",
};

const std::array<std::string_view, 18> CreditsSecondScreen = {
    "",
    "",
    "Sorry for making you hit a key, but 25 lines is so limiting! :)",
    "",
    "About the code: I write it the way I ran the file bases, all at once,",
    "late at night, with no comments and plenty of faith in the compilers.",
    "It works. Mostly. Often. :)",
    "",
    "Oh, and how could I forget Driftwood, who called every single night to",
    "tell us that the board was down when it wasn't, and who was right that night",
    "it really was. Without him we would never have known. Thanks, Drift.",
    "",
    "Now the usual part: greetings to everyone I left out, to everyone who",
    "meant to call and never did, to the phone company for the bill, to my",
    "mother for her patience, to the cat for napping on my modem, and to the",
    "guy who kept ringing at dinner time. You know who you are. Yes, you!",
    "We all knew. All of the board knew it was you, each and every night.",
    "Hi to everyone else!",
};

const std::array<PageLine, 23> ClosingPage = {{
    {"The Lantern Chamber was, without any doubt, the best board I ever helped create.", false},
    {"It was an elite board for coders, and everybody called it home.", true},
    {"It had three rules:  no lamers, no leeches and no lies.  Anyone could call once,", false},
    {"but to stay you filled in the  application form, forty questions long, and every", false},
    {"one of them  was read by hand. It  asked what your first computer  was, what you", false},
    {"would do  with a  million files,  which message  you were  proudest of,  and why", false},
    {"anybody should care. Half  the callers hung up on question  nine; the other half", false},
    {"stayed for years. The sysop wrote most of the software himself, from the message", false},
    {"reader to  the file lister,  and changed something every  week, so no  two calls", false},
    {"ever looked the same.  The door games were his too, and so  were the bugs, which", false},
    {"we learned  to love.  Word got  around: for a  while the  Chamber was  the board", false},
    {"people named when  they talked about the  scene in this area code,  and its user", false},
    {"list read like  a list of everyone  who mattered. It closed when  the phone bill", false},
    {"outgrew the sysop's patience and his patience  outgrew his free time. He did not", false},
    {"let  it fade  away: the  last night  was  an open  call, every  node busy  until", false},
    {"morning, and when the last user logged  off he unplugged the modems himself, one", false},
    {"by one, and turned the lights out. So if  you ever meet him, buy him a drink and", false},
    {"tell him  which message  you wrote. And  if you  ever see a  board named  in its", false},
    {"memory, call it, fill in its form honestly,  and leave a message for the rest of", false},
    {"us. Somebody  will read it,  and somebody will answer  it, just like  back then.", false},
    {"That was  the whole  point of the  place, and  it still is.  Keep the  lamp lit.", false},
    {"And type \"memorial /?\" for a list of the people who made this place great.", true},
    {"Oh yeah, almost forgot... This was coded by Tallow [zAR]", false},
}};

namespace {

// Attribute accents, written into the text screen after the text: columns
// `first`..`last` of `row` take `attribute`.
struct Accent {
  int row, first, last;
  std::uint8_t attribute;
};

// "Advanced Security" as the message bases showed it, on row 19 of the
// first credits screen: white, light red, red.
constexpr Accent kSamplePhrase[] = {{19, 18, 22, 0x0F}, {19, 23, 29, 0x0C}, {19, 30, 34, 0x04}};

// The signature's handle in greens and blues, and the letters of its tag in
// magentas; the blank and the brackets keep light grey.
constexpr Accent kSignature[] = {
    {22, 44, 44, 0x0A}, {22, 45, 45, 0x02}, {22, 46, 46, 0x0B}, {22, 47, 47, 0x03},
    {22, 48, 48, 0x09}, {22, 49, 49, 0x01}, {22, 52, 52, 0x05}, {22, 53, 54, 0x0D},
};

template <std::size_t N>
void PaintAccents(const Accent (&accents)[N]) {
  for (const Accent& accent : accents) {
    for (int column = accent.first; column <= accent.last; ++column) {
      pc::PokeText(static_cast<std::uint16_t>((accent.row * 80 + column) * 2 + 1),
                   accent.attribute);
    }
  }
}

template <std::size_t N>
void WriteLines(const std::array<std::string_view, N>& lines) {
  for (std::string_view line : lines) pc::WriteLn(line);
}

}  // namespace

// Twenty-four line ends leave the first screen on rows 0..23 wherever the
// output began; the key that ends the pause stays in the buffer.
void ShowCreditsPage() {
  WriteLines(CreditsFirstScreen);
  PaintAccents(kSamplePhrase);
  while (!KeyWaiting()) {
  }
  WriteLines(CreditsSecondScreen);
}

void ShowEndText() {
  pc::SetVideoMode(pc::kTextMode);
  if (notFinished) {
    pc::WriteLn(kEarlyExitMessage);
    return;
  }
  for (const PageLine& line : ClosingPage) {
    if (line.lineEnd) {
      pc::WriteLn(line.text);
    } else {
      pc::Write(line.text);
    }
  }
  PaintAccents(kSignature);
}

}  // namespace memorial
