// memorial's pages as a person reads them, word for word: the two screens
// of the credits, the closing page row by row, and the early-exit line.
#pragma once

#include <string_view>

namespace memorial::test {

// Holds expected screen text as compile-time constants, with no logic of its own; the arrays keep
// one entry per text row, so an entry's index is its row within that block. Nothing is trimmed or
// wrapped here: spelling, lower-case letters, doubled blanks and leading blanks all count in an
// exact comparison. A credit too long for one row goes on in the next entry, as index 4 does in
// index 5 behind five blanks. No row ends in a blank, which suits readers that drop trailing
// blanks, and none exceeds 80 characters, the width of a text row. The array sizes follow from
// their initializers, so adding or removing an entry shifts the index of each row after it.
constexpr std::string_view kCreditsFirstScreenText[] = {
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

// The empty entries are rows too and hold the later ones in place: with two at the top, the
// apology is at index 2, and the paragraph on Driftwood starts at index 8. Dropping a blank as if
// it were mere layout would move each following line up by one and make a row-by-row comparison
// fail from there on. The block has 18 entries, indexes 0 to 17, against 24 on the screen before,
// so a loop over both needs each array's own size.
constexpr std::string_view kCreditsSecondScreenText[] = {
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

// Rows 0..22 of the closing page.
constexpr std::string_view kClosingPageText[] = {
    "The Lantern Chamber was, without any doubt, the best board I ever helped create.",
    "It was an elite board for coders, and everybody called it home.",
    "It had three rules:  no lamers, no leeches and no lies.  Anyone could call once,",
    "but to stay you filled in the  application form, forty questions long, and every",
    "one of them  was read by hand. It  asked what your first computer  was, what you",
    "would do  with a  million files,  which message  you were  proudest of,  and why",
    "anybody should care. Half  the callers hung up on question  nine; the other half",
    "stayed for years. The sysop wrote most of the software himself, from the message",
    "reader to  the file lister,  and changed something every  week, so no  two calls",
    "ever looked the same.  The door games were his too, and so  were the bugs, which",
    "we learned  to love.  Word got  around: for a  while the  Chamber was  the board",
    "people named when  they talked about the  scene in this area code,  and its user",
    "list read like  a list of everyone  who mattered. It closed when  the phone bill",
    "outgrew the sysop's patience and his patience  outgrew his free time. He did not",
    "let  it fade  away: the  last night  was  an open  call, every  node busy  until",
    "morning, and when the last user logged  off he unplugged the modems himself, one",
    "by one, and turned the lights out. So if  you ever meet him, buy him a drink and",
    "tell him  which message  you wrote. And  if you  ever see a  board named  in its",
    "memory, call it, fill in its form honestly,  and leave a message for the rest of",
    "us. Somebody  will read it,  and somebody will answer  it, just like  back then.",
    "That was  the whole  point of the  place, and  it still is.  Keep the  lamp lit.",
    "And type \"memorial /?\" for a list of the people who made this place great.",
    "Oh yeah, almost forgot... This was coded by Tallow [zAR]",
};

// A single view rather than an array, because this message is one line. Its length is 33
// characters, counting neither the literal's terminating zero nor a line ending, so a comparison
// with raw program output must allow for a line break by itself.
constexpr std::string_view kEarlyExitText = "You didn't let the loader finish!";

}  // namespace memorial::test
