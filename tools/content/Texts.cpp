// The language tables: one text per id the game looks up, short and our
// own. Ids without a text of their own carry a neutral placeholder naming
// the id; texts are Windows-1252 bytes. A translation appears only where it
// is certain; everything else stays English.
#include "Content.h"

#include <cstdio>
#include <map>

namespace content {
namespace {

constexpr int TEXT_COUNT = 512;
constexpr int CREDITS_FIRST = 353;

const std::map<int, const char*> English = {
    {0, "Unlock All Levels..."}, {1, "Unlock All Parts..."}, {2, "Reset Profile..."},
    {4, "Yes"}, {5, "No"}, {8, "Loaded"},
    {9, "Continue without saving"}, {10, "Try again"},
    {15, "Game Over"},
    {19, "Single Level"}, {20, "Single Level"}, {21, "Time Attack"}, {22, "Career"}, {23, "Arcade"},
    {24, "Challenge"}, {25, "Ball Game"}, {26, "Bowling"}, {27, "Battle"},
    {28, "Loading"},
    {30, "Player 1"}, {31, "Player 2"}, {32, "Player 3"}, {33, "Player 4"},
    {34, "Press Start"},
    {36, "Roll through every gate and reach the goal before the clock runs out."},
    {41, "Single Level"}, {42, "Time Attack"}, {43, "Career"}, {44, "Multiplayer"}, {45, "Profiles"},
    {46, "Options"}, {47, "Quit"}, {48, "Arcade"}, {49, "Records"}, {50, "Credits"},
    {51, "Multiplayer"}, {52, "Accept"},
    {58, "Level Select"}, {62, "Difficulty"}, {63, "Arcade Bonus"},
    {64, "Harbour"}, {65, "Canyon"}, {66, "Foundry"}, {67, "Orbit"}, {68, "Jungle"},
    {69, "Inferno"}, {70, "Clouds"}, {71, "Temple"},
    {72, "Back"}, {73, "Accept"}, {74, "Theme"}, {75, "Level"},
    {80, "Records"},
    {88, "Play"}, {89, "Matches"}, {90, "Tournament"}, {91, "Goals to win"}, {92, "Lane"},
    {93, "Minutes"}, {94, "Target score"}, {95, "No limit"}, {96, "Matches"}, {97, "On"}, {98, "Off"},
    {99, "Start"}, {100, "Random"}, {101, "In order"}, {102, "Start"},
    {103, "Winner"}, {104, "Draw"}, {105, "Round"}, {106, "Score"}, {107, "Points"}, {108, "Goals"},
    {109, "Team"}, {110, "Players"},
    {114, "Player"},
    {118, "Results"}, {119, "Select Level"}, {120, "Locked"}, {121, "Best Times"},
    {122, "Your Time"}, {123, "Bronze"}, {124, "Silver"}, {125, "Gold"}, {126, "Locked"},
    {127, "Level"}, {128, "About"}, {129, "Select"},
    {130, "A quiet harbour of ramps and rails by the sea."}, {131, "Dusty canyon roads with long drops."},
    {132, "Hot metal floors among the foundry's presses."}, {133, "Low gravity courses high above the world."},
    {134, "Wet jungle paths under a thick green roof."}, {135, "Narrow bridges over burning rock."},
    {136, "Soft courses drifting through the clouds."}, {137, "An old temple full of strange lights."},
    {138, "Bonus"}, {139, "Theme Complete"}, {140, "New theme open"}, {141, "Theme finished"},
    {142, "Next"}, {143, "Level"},
    {150, "Arcade"}, {151, "Best Record"}, {152, "Accept"}, {153, "Options"}, {154, "Defaults"},
    {155, "Music"}, {156, "Effects"}, {157, "Language"}, {158, "Video"}, {159, "Controller"},
    {160, "Vibration"}, {161, "Invert camera"}, {162, "Camera speed"}, {163, "Resolution"},
    {164, "Colour depth"}, {165, "Credits"}, {166, "Key mappings"}, {167, "Select"},
    {168, "Records"}, {169, "Best Times"}, {170, "Next Level"},
    {178, "Profiles"}, {179, "Credits"}, {180, "Profile"}, {181, "New"},
    {182, "Slot 1"}, {183, "Slot 2"}, {184, "Slot 3"}, {185, "Slot 4"},
    {186, "This profile and all its progress will be lost."}, {187, "Delete this profile?"},
    {188, "Enter Name"}, {189, "Letters"}, {190, "Delete"}, {191, "Done"},
    {192, "Choose letters with the arrows and press accept."}, {193, "Customise"},
    {194, "Acceleration"}, {195, "Brake"}, {196, "Air control"}, {197, "Traction"}, {198, "Top speed"},
    {199, "Boost"}, {200, "Available"}, {201, "Buy"}, {202, "Paint Shop"},
    {203, "Shell"}, {204, "Body"}, {205, "Hatch"}, {206, "Trim"}, {207, "Light"},
    {208, "Shell"}, {209, "Body"}, {210, "Hatch"}, {211, "Trim"}, {212, "Light"},
    {227, "%d credits"},
    // The pause menu; 241, 242 and 246 are also its confirmations' questions,
    // 249 also the multiplayer set-up's arena.
    {240, "Paused"}, {241, "Restart level"}, {242, "Back to menu"}, {243, "Level"}, {244, "Music"},
    {245, "Effects"}, {246, "Main menu"}, {247, "Resume"}, {248, "Help"}, {249, "Arena"},
    // The bowling set-up's hint when a tournament has a single bowler.
    {268, "A tournament needs"}, {269, "two or more"}, {270, "bowlers"},
    // The HUD's captions (the level time, the previous and best times, the
    // speed's unit, gates, lives, the match's points, goals and score, the air
    // brake); 277 to 280 also head the standings' columns.
    {271, "Time"}, {272, "Last"}, {273, "Best"}, {274, "km/h"}, {275, "Gates"},
    {276, "Lives"}, {277, "Points"}, {278, "Goals"}, {279, "Score"}, {280, "Wins"}, {281, "Air Brake"},
    // The messages that sweep across the play screen (the pickups, the
    // gate, the ball's losses, the countdown, the weapons, bowling, goals).
    {282, "+%d cash"}, {283, "+%d seconds"}, {284, "Special found"},
    {285, "Energy up"}, {286, "Speed boost"}, {287, "Anchors"}, {288, "Air brake"},
    {289, "Gate"}, {290, "Time up"}, {291, "Out of energy"}, {292, "Checkpoint"}, {293, "Out of bounds"},
    {296, "%d"},
    {298, "Rocket"}, {299, "Mine"}, {300, "Shield rings"}, {301, "EMP"}, {302, "Blast"}, {303, "Death disc"},
    {304, "Energy charge"}, {305, "Repel rings"}, {306, "Deform charge"}, {307, "Weapon"},
    {308, "Matter grenade"}, {309, "Fire to throw"},
    {310, "Spare!"}, {311, "Strike!"}, {312, "Gutter ball"}, {313, "Goal!"},
    // The results: headings, the time labels, the prompts.
    {314, "Level Complete"}, {315, "Level Incomplete"}, {316, "Your Time"}, {317, "Best Time"},
    {325, "Press accept to continue"}, {326, "Press accept to try again"}, {327, "Continue"}, {328, "Replay"},
    {329, "No medal"}, {330, "Bronze medal"}, {331, "Silver medal"}, {332, "Gold medal"},
    {333, "Credits earned"}, {334, "New Best Time"}, {335, "Gates missed"}, {336, "gate missed"},
    {337, "gates missed"}, {338, "Reward"}, {339, "Unlocked"},
    {340, "A new ball shell"}, {341, "A new paint set"}, {342, "A new theme"}, {343, "A bonus level"},
    {344, "A new lane"}, {345, "A new arena"}, {346, "Extra credits"}, {347, "A secret"},
    {348, "Reward"}, {351, "Reward %s"}, {352, "Unlocked"},
    {419, "Save Game"}, {420, "Press start to play"}, {421, "Saving..."}, {422, "Select Profile"},
    {423, "Loading..."}, {424, "Saved"}, {425, "Save failed"}, {426, "No saved game"},
    {427, "The saved game could not be loaded."}, {428, "Overwrite?"}, {429, "Create a new game?"},
    {430, "Please wait"}, {431, "Continue"},
    {448, "Score goals with the big ball in the other team's ring."}, {453, "Play again?"},
    {472, "Back"}, {473, "%d pin"}, {474, "%d pins"}, {475, "Ball %d"}, {476, "Extra ball"},
    {477, "Match %d"}, {478, "Demo"},
    // The key-mapping screen's column headings and labels, each label
    // naming what its row's action does (fire, the ball game's charge,
    // the special burst).
    {480, "Player 1"}, {481, "Player 2"},
    {482, "Left"}, {483, "Right"}, {484, "Forward"}, {485, "Backward"}, {486, "Brake"}, {487, "Boost"},
    {488, "Fire"}, {489, "Charge"}, {490, "Special burst"}, {491, "Camera left"}, {492, "Camera right"},
    {493, "Camera up"}, {494, "Camera down"}, {495, "Pause"}, {496, "Back"}, {497, "Accept"},
};

// The credits roll: "*" starts a heading line; the roll ends at the line
// beginning "**".
const char* const Credits[] = {
    "*KESTRIX", "", "*Engine", "The Kestrix developers", "", "*Physics", "Open Dynamics Engine", "",
    "*Fonts", "DejaVu fonts", "$Thanks for playing",
};

struct TRANSLATION {
    const char* file;
    std::map<int, const char*> texts;
};

const TRANSLATION Translations[] = {
    {"French",
     {{26, "Bowling"}, {88, "Jouer"}, {90, "Tournoi"}, {92, "Piste"}, {96, "Matchs"}, {100, "Au hasard"},
      {101, "Dans l'ordre"}, {102, "Commencer"}, {110, "Joueurs"}, {268, "Un tournoi demande"},
      {269, "au moins deux"}, {270, "joueurs"}, {310, "Spare !"}, {311, "Strike !"}, {312, "Dans la rigole"}, {473, "%d quille"},
      {474, "%d quilles"}, {475, "Boule %d"}, {476, "Boule bonus"}, {4, "Oui"}, {5, "Non"}, {46, "Options"}, {47, "Quitter"},
      {72, "Retour"}, {73, "Valider"}, {153, "Options"}, {240, "Pause"}}},
    {"German",
     {{26, "Bowling"}, {88, "Spielen"}, {90, "Turnier"}, {92, "Bahn"}, {96, "Spiele"}, {100, "Zuf\xE4llig"},
      {101, "Der Reihe nach"}, {102, "Start"}, {110, "Spieler"}, {268, "Ein Turnier braucht"},
      {269, "mindestens zwei"}, {270, "Spieler"}, {310, "Spare!"}, {311, "Strike!"}, {312, "Rinnenkugel"}, {473, "%d Pin"},
      {474, "%d Pins"}, {475, "Kugel %d"}, {476, "Bonuskugel"}, {4, "Ja"}, {5, "Nein"}, {46, "Optionen"}, {47, "Beenden"},
      {72, "Zur\xFC" "ck"}, {73, "Best\xE4tigen"}, {153, "Optionen"}, {240, "Pause"}}},
    {"Italian",
     {{26, "Bowling"}, {88, "Gioca"}, {90, "Torneo"}, {92, "Pista"}, {96, "Partite"}, {100, "Casuale"},
      {101, "In ordine"}, {102, "Inizia"}, {110, "Giocatori"}, {268, "Un torneo richiede"},
      {269, "almeno due"}, {270, "giocatori"}, {310, "Spare!"}, {311, "Strike!"}, {312, "Palla nel canale"}, {473, "%d birillo"},
      {474, "%d birilli"}, {475, "Palla %d"}, {476, "Palla extra"}, {4, "S\xEC"}, {5, "No"}, {46, "Opzioni"}, {47, "Esci"},
      {72, "Indietro"}, {73, "Conferma"}, {153, "Opzioni"}, {240, "Pausa"}}},
    {"Spanish",
     {{26, "Bowling"}, {88, "Jugar"}, {90, "Torneo"}, {92, "Pista"}, {96, "Partidas"}, {100, "Aleatoria"},
      {101, "En orden"}, {102, "Empezar"}, {110, "Jugadores"}, {268, "Un torneo necesita"},
      {269, "al menos dos"}, {270, "jugadores"}, {310, "\xA1Spare!"}, {311, "\xA1Strike!"}, {312, "Bola al canal"}, {473, "%d bolo"},
      {474, "%d bolos"}, {475, "Bola %d"}, {476, "Bola extra"}, {4, "S\xED"}, {5, "No"}, {46, "Opciones"}, {47, "Salir"},
      {72, "Atr\xE1s"}, {73, "Aceptar"}, {153, "Opciones"}, {240, "Pausa"}}},
};

std::vector<std::string> EnglishTexts()
{
    std::vector<std::string> texts(TEXT_COUNT);
    for (int id = 0; id < TEXT_COUNT; ++id) {
        char placeholder[16];
        std::snprintf(placeholder, sizeof placeholder, "Text %d", id);
        texts[size_t(id)] = placeholder;
    }
    for (const auto& [id, text] : English) texts[size_t(id)] = text;
    for (const auto& [id, text] : CareerTexts("English")) texts[size_t(id)] = text;
    int id = CREDITS_FIRST;
    for (const char* line : Credits) texts[size_t(id++)] = line;
    texts[size_t(id)] = "**";
    return texts;
}

} // namespace

void WriteLanguages(OUTPUT& out)
{
    const TOPIC_TEXTS* const Topics[] = {&FrontendScreenTexts()};
    std::vector<std::string> english = EnglishTexts();
    for (const TOPIC_TEXTS* topic : Topics)
        for (const auto& [id, text] : topic->english) english[size_t(id)] = text;
    AddMultiplayerTexts(english, "English");
    out.Put("Language\\English.txf", fixtures::LanguageFile(english));
    for (const TRANSLATION& t : Translations) {
        std::vector<std::string> texts = english;
        for (const auto& [id, text] : t.texts) texts[size_t(id)] = text;
        for (const auto& [id, text] : CareerTexts(t.file)) texts[size_t(id)] = text;
        for (const TOPIC_TEXTS* topic : Topics) {
            auto found = topic->translations.find(t.file);
            if (found == topic->translations.end()) continue;
            for (const auto& [id, text] : found->second) texts[size_t(id)] = text;
        }
        AddMultiplayerTexts(texts, t.file);
        out.Put(std::string("Language\\") + t.file + ".txf", fixtures::LanguageFile(texts));
    }
}

} // namespace content
