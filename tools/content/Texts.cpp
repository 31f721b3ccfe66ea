// The language tables: one text per id the game looks up, short and our
// own, in English, French, German, Italian and Spanish, each written as its
// players would say it and with one word for each of the game's terms across
// the screens. Ids without a text of their own carry a neutral placeholder
// naming the id; texts are Windows-1252 bytes, and every byte they use has a
// glyph in each menu font.
#include "Content.h"

#include <cstdio>
#include <iterator>
#include <map>

namespace content {
namespace {

// Sizes each language table, where a text's position is its id, so valid ids run from 0 to 511.
// The writes in this file use unchecked operator[], so an id of 512 or more in any table would
// write past the end of the vector with no error. A table that needs such an id needs this
// constant raised first; the highest id in the English map below is 497.
constexpr int TEXT_COUNT = 512;
// The credits take consecutive ids from here, one per line, plus one for the closing "**". The
// English map uses 352 just below and next uses 419, so 353 to 418 leave room for at most 65 lines
// and the terminator. A longer roll would run into "Save Game" at 419.
constexpr int CREDITS_FIRST = 353;

// Keyed by id so that gaps can stay gaps: id 3 is not listed here, for instance, and starts out as
// the placeholder "Text 3". An id entered twice raises no error and only one of the two entries
// survives, so check for an existing entry before adding one. The same word often stands under
// several ids ("Accept" at 52, 73, 152 and 497), and a change of wording has to be made at each of
// them.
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

// The credits roll in each translation, line for line with the English.
struct CREDITS_ROLL {
    // Must match the file member of a TRANSLATION character for character, since WriteLanguages
    // pairs the two by comparing these names. A roll whose name matches none is skipped without an
    // error, and that language keeps the English credits.
    const char* file;
    // A vector carries its own length, which PutCredits needs along with the pointer. The pointers
    // refer to string literals, which live as long as the program, so nothing here has to be
    // freed.
    std::vector<const char*> lines;
};

// Each roll has 11 lines, as the English one does, so every language fills ids 353 to 363 and ends
// at 364. The accented letters are written as hex escapes of single bytes, which keeps the result
// independent of the source file's encoding. An escape swallows every hex digit after it, so a
// letter from a to f right behind one needs the literal split, as the tables below do with "D\xE9"
// "bloquer"; the q in "\xE9quipe" needs no split.
const CREDITS_ROLL TranslatedCredits[] = {
    {"French", {"*KESTRIX", "", "*Moteur", "L'\xE9quipe de Kestrix", "", "*Physique", "Open Dynamics Engine", "", "*Polices", "Polices DejaVu", "$Merci d'avoir jou\xE9"}},
    {"German", {"*KESTRIX", "", "*Engine", "Das Kestrix-Team", "", "*Physik", "Open Dynamics Engine", "", "*Schriften", "DejaVu-Schriften", "$Danke f\xFCrs Spielen"}},
    {"Italian", {"*KESTRIX", "", "*Motore", "Gli sviluppatori di Kestrix", "", "*Fisica", "Open Dynamics Engine", "", "*Caratteri", "Caratteri DejaVu", "$Grazie per aver giocato"}},
    {"Spanish", {"*KESTRIX", "", "*Motor", "Los desarrolladores de Kestrix", "", "*F\xEDsica", "Open Dynamics Engine", "", "*Fuentes", "Fuentes DejaVu", "$Gracias por jugar"}},
};

// A translation is an overlay on the finished English table and need not be complete. An id it
// leaves out, such as 9, keeps the English text unless one of the later steps in WriteLanguages
// supplies another.
struct TRANSLATION {
    // This one name serves as the key for everything that belongs to the language: the credits
    // roll, the career texts, the topics' translations, the multiplayer texts and the name of the
    // written file. Renaming it here alone would break those pairings, and a missed roll or topic
    // shows up only as English text in the output.
    const char* file;
    // An entry should keep the conversions of the English text it replaces: 282 has exactly one %d
    // in all five languages, and so has 475. Singular and plural are separate ids, as with 473 and
    // 474 for one pin and several, so both need an entry. Two ids may share a word in one language
    // and differ in another: German has "Tore" for both the gates at 275 and the goals at 278.
    std::map<int, const char*> texts;
};

// Every text above in each language; the screens' own tables (CareerTexts,
// FrontendScreenTexts, AddMultiplayerTexts) translate theirs.
const TRANSLATION Translations[] = {
    {"French",
     {
      {0, "D\xE9" "bloquer tous les niveaux..."}, {1, "D\xE9" "bloquer toutes les pi\xE8" "ces..."},
      {2, "R\xE9initialiser le profil..."}, {4, "Oui"}, {5, "Non"}, {8, "Charg\xE9"}, {15, "Partie termin\xE9" "e"},
      {19, "Niveau libre"}, {20, "Niveau libre"}, {21, "Contre la montre"}, {22, "Carri\xE8re"}, {23, "Arcade"},
      {24, "D\xE9" "fi"}, {26, "Bowling"}, {28, "Chargement"}, {30, "Joueur 1"}, {31, "Joueur 2"}, {32, "Joueur 3"},
      {33, "Joueur 4"}, {34, "Appuyez sur Start"},
      {36, "Passez toutes les portes et atteignez l'arriv\xE9" "e avant la fin du temps."}, {41, "Niveau libre"},
      {43, "Carri\xE8re"}, {44, "Multijoueur"}, {45, "Profils"}, {46, "Options"}, {47, "Quitter"}, {48, "Arcade"},
      {49, "Records"}, {50, "G\xE9n\xE9rique"}, {51, "Multijoueur"}, {52, "Valider"}, {58, "Niveaux"},
      {62, "Difficult\xE9"}, {64, "Port"}, {65, "Canyon"}, {66, "Fonderie"}, {67, "Orbite"}, {68, "Jungle"},
      {69, "Enfer"}, {70, "Nuages"}, {71, "Temple"}, {72, "Retour"}, {73, "Valider"}, {74, "Th\xE8me"},
      {75, "Niveau"}, {80, "Records"}, {99, "D\xE9part"}, {103, "Vainqueur"}, {104, "\xC9galit\xE9"}, {106, "Score"},
      {109, "\xC9quipe"}, {114, "Joueur"}, {138, "Bonus"}, {142, "Suivant"}, {150, "Arcade"}, {151, "Record"},
      {152, "Valider"}, {153, "Options"}, {157, "Langue"}, {158, "Vid\xE9o"}, {159, "Manette"}, {160, "Vibrations"},
      {161, "Cam\xE9ra invers\xE9" "e"}, {162, "Vitesse cam\xE9ra"}, {181, "Nouveau"}, {201, "Acheter"},
      {203, "Coque"}, {204, "Carrosserie"}, {205, "Trappe"}, {206, "Liser\xE9"}, {207, "Feu"}, {240, "Pause"},
      {241, "Rejouer le niveau"}, {242, "Retour au menu"}, {243, "Niveau"}, {244, "Musique"}, {245, "Effets"},
      {246, "Menu principal"}, {247, "Reprendre"}, {248, "Aide"}, {268, "Un tournoi demande"},
      {269, "au moins deux"}, {270, "joueurs"}, {271, "Temps"}, {272, "Dernier"}, {273, "Meilleur"}, {274, "km/h"},
      {275, "Portes"}, {276, "Vies"}, {277, "Points"}, {278, "Buts"}, {279, "Score"}, {280, "Victoires"},
      {281, "A\xE9rofrein"}, {282, "+%d cr\xE9" "dits"}, {283, "+%d secondes"}, {284, "Sp\xE9" "cial trouv\xE9"},
      {285, "\xC9nergie recharg\xE9" "e"}, {286, "Coup de turbo"}, {287, "Ancres"}, {288, "A\xE9rofrein"},
      {289, "Porte"}, {290, "Temps \xE9" "coul\xE9"}, {291, "Plus d'\xE9nergie"}, {292, "Point de contr\xF4le"},
      {293, "Hors piste"}, {298, "Roquette"}, {299, "Mine"}, {300, "Anneaux bouclier"}, {301, "IEM"},
      {302, "D\xE9" "flagration"}, {303, "Disque mortel"}, {304, "Charge d'\xE9nergie"},
      {305, "Anneaux r\xE9pulsifs"}, {306, "D\xE9" "formeur"}, {307, "Arme"}, {308, "Grenade \xE0 mati\xE8re"},
      {309, "Tir pour lancer"}, {310, "Spare !"}, {311, "Strike !"}, {312, "Dans la rigole"}, {313, "But !"},
      {314, "Niveau termin\xE9"}, {315, "Niveau non termin\xE9"}, {316, "Votre temps"}, {317, "Meilleur temps"},
      {326, "Valider pour r\xE9" "essayer"}, {327, "Continuer"}, {328, "Rejouer"}, {329, "Pas de m\xE9" "daille"},
      {330, "M\xE9" "daille de bronze"}, {331, "M\xE9" "daille d'argent"}, {332, "M\xE9" "daille d'or"},
      {333, "Cr\xE9" "dits gagn\xE9s"}, {334, "Nouveau meilleur temps"}, {335, "Portes manqu\xE9" "es"},
      {336, "porte manqu\xE9" "e"}, {337, "portes manqu\xE9" "es"}, {339, "D\xE9" "bloqu\xE9"},
      {340, "Une nouvelle coque"}, {341, "Une nouvelle peinture"}, {342, "Un nouveau th\xE8me"},
      {343, "Un niveau bonus"}, {344, "Une nouvelle piste"}, {345, "Une nouvelle ar\xE8ne"},
      {346, "Cr\xE9" "dits en plus"}, {347, "Un secret"}, {421, "Sauvegarde..."}, {423, "Chargement..."},
      {424, "Sauvegard\xE9"}, {426, "Aucune sauvegarde"}, {428, "\xC9" "craser ?"},
      {429, "Cr\xE9" "er une nouvelle partie ?"}, {473, "%d quille"}, {474, "%d quilles"}, {475, "Boule %d"},
      {476, "Boule bonus"}, {477, "Match %d"}, {478, "D\xE9mo"}
     }},
    {"German",
     {
      {0, "Alle Level freischalten..."}, {1, "Alle Teile freischalten..."}, {2, "Profil zur\xFC" "cksetzen..."},
      {4, "Ja"}, {5, "Nein"}, {8, "Geladen"}, {15, "Spiel vorbei"}, {19, "Einzellevel"}, {20, "Einzellevel"},
      {21, "Zeitrennen"}, {22, "Karriere"}, {23, "Arcade"}, {24, "Herausforderung"}, {26, "Bowling"}, {28, "Laden"},
      {30, "Spieler 1"}, {31, "Spieler 2"}, {32, "Spieler 3"}, {33, "Spieler 4"}, {34, "Start dr\xFC" "cken"},
      {36, "Rolle durch jedes Tor und erreiche das Ziel, bevor die Zeit abl\xE4uft."}, {41, "Einzellevel"},
      {43, "Karriere"}, {44, "Mehrspieler"}, {45, "Profile"}, {46, "Optionen"}, {47, "Beenden"}, {48, "Arcade"},
      {49, "Rekorde"}, {50, "Mitwirkende"}, {51, "Mehrspieler"}, {52, "Best\xE4tigen"}, {58, "Levelwahl"},
      {62, "Schwierigkeit"}, {64, "Hafen"}, {65, "Canyon"}, {66, "Gie\xDF" "erei"}, {67, "Orbit"}, {68, "Dschungel"},
      {69, "Inferno"}, {70, "Wolken"}, {71, "Tempel"}, {72, "Zur\xFC" "ck"}, {73, "Best\xE4tigen"}, {74, "Thema"},
      {75, "Level"}, {80, "Rekorde"}, {99, "Start"}, {103, "Sieger"}, {104, "Unentschieden"}, {106, "Wertung"},
      {109, "Team"}, {114, "Spieler"}, {138, "Bonus"}, {142, "Weiter"}, {150, "Arcade"}, {151, "Rekord"},
      {152, "Best\xE4tigen"}, {153, "Optionen"}, {157, "Sprache"}, {158, "Grafik"}, {159, "Controller"},
      {160, "Vibration"}, {161, "Kamera umkehren"}, {162, "Kameratempo"}, {181, "Neu"}, {201, "Kaufen"},
      {203, "Schale"}, {204, "Karosserie"}, {205, "Luke"}, {206, "Zierleiste"}, {207, "Licht"}, {240, "Pause"},
      {241, "Level neu starten"}, {242, "Zur\xFC" "ck zum Men\xFC"}, {243, "Level"}, {244, "Musik"},
      {245, "Effekte"}, {246, "Hauptmen\xFC"}, {247, "Weiter"}, {248, "Hilfe"}, {268, "Ein Turnier braucht"},
      {269, "mindestens zwei"}, {270, "Spieler"}, {271, "Zeit"}, {272, "Letzte"}, {273, "Beste"}, {274, "km/h"},
      {275, "Tore"}, {276, "Leben"}, {277, "Punkte"}, {278, "Tore"}, {279, "Wertung"}, {280, "Siege"},
      {281, "Luftbremse"}, {282, "+%d Credits"}, {283, "+%d Sekunden"}, {284, "Spezial gefunden"},
      {285, "Mehr Energie"}, {286, "Turboschub"}, {287, "Anker"}, {288, "Luftbremse"}, {289, "Tor"},
      {290, "Zeit abgelaufen"}, {291, "Keine Energie"}, {292, "Kontrollpunkt"}, {293, "Im Aus"}, {298, "Rakete"},
      {299, "Mine"}, {300, "Schildringe"}, {301, "EMP"}, {302, "Druckwelle"}, {303, "Todesscheibe"},
      {304, "Energieladung"}, {305, "Absto\xDFringe"}, {306, "Deformladung"}, {307, "Waffe"},
      {308, "Materiegranate"}, {309, "Feuer zum Werfen"}, {310, "Spare!"}, {311, "Strike!"}, {312, "Rinnenkugel"},
      {313, "Tor!"}, {314, "Level geschafft"}, {315, "Level nicht geschafft"}, {316, "Deine Zeit"},
      {317, "Bestzeit"}, {326, "Nochmal mit Best\xE4tigen"}, {327, "Weiter"}, {328, "Nochmal"},
      {329, "Keine Medaille"}, {330, "Bronzemedaille"}, {331, "Silbermedaille"}, {332, "Goldmedaille"},
      {333, "Verdiente Credits"}, {334, "Neue Bestzeit"}, {335, "Verpasste Tore"}, {336, "Tor verpasst"},
      {337, "Tore verpasst"}, {339, "Freigeschaltet"}, {340, "Eine neue Schale"}, {341, "Eine neue Lackierung"},
      {342, "Ein neues Thema"}, {343, "Ein Bonuslevel"}, {344, "Eine neue Bahn"}, {345, "Eine neue Arena"},
      {346, "Extra-Credits"}, {347, "Ein Geheimnis"}, {421, "Speichern..."}, {423, "Laden..."}, {424, "Gespeichert"},
      {426, "Kein Spielstand"}, {428, "\xDC" "berschreiben?"}, {429, "Neues Spiel anlegen?"}, {473, "%d Pin"},
      {474, "%d Pins"}, {475, "Kugel %d"}, {476, "Bonuskugel"}, {477, "Spiel %d"}, {478, "Demo"}
     }},
    {"Italian",
     {
      {0, "Sblocca tutti i livelli..."}, {1, "Sblocca tutte le parti..."}, {2, "Azzera il profilo..."}, {4, "S\xEC"},
      {5, "No"}, {8, "Caricato"}, {15, "Partita finita"}, {19, "Livello singolo"}, {20, "Livello singolo"},
      {21, "Contro il tempo"}, {22, "Carriera"}, {23, "Arcade"}, {24, "Sfida"}, {26, "Bowling"}, {28, "Caricamento"},
      {30, "Giocatore 1"}, {31, "Giocatore 2"}, {32, "Giocatore 3"}, {33, "Giocatore 4"}, {34, "Premi Start"},
      {36, "Passa per tutte le porte e raggiungi il traguardo prima che scada il tempo."}, {41, "Livello singolo"},
      {43, "Carriera"}, {44, "Multigiocatore"}, {45, "Profili"}, {46, "Opzioni"}, {47, "Esci"}, {48, "Arcade"},
      {49, "Record"}, {50, "Riconoscimenti"}, {51, "Multigiocatore"}, {52, "Conferma"}, {58, "Livelli"},
      {62, "Difficolt\xE0"}, {64, "Porto"}, {65, "Canyon"}, {66, "Fonderia"}, {67, "Orbita"}, {68, "Giungla"},
      {69, "Inferno"}, {70, "Nuvole"}, {71, "Tempio"}, {72, "Indietro"}, {73, "Conferma"}, {74, "Tema"},
      {75, "Livello"}, {80, "Record"}, {99, "Via"}, {103, "Vincitore"}, {104, "Pareggio"}, {106, "Punteggio"},
      {109, "Squadra"}, {114, "Giocatore"}, {138, "Bonus"}, {142, "Successivo"}, {150, "Arcade"}, {151, "Record"},
      {152, "Conferma"}, {153, "Opzioni"}, {157, "Lingua"}, {158, "Video"}, {159, "Controller"}, {160, "Vibrazione"},
      {161, "Inverti camera"}, {162, "Velocit\xE0 camera"}, {181, "Nuovo"}, {201, "Compra"}, {203, "Guscio"},
      {204, "Carrozzeria"}, {205, "Portello"}, {206, "Finiture"}, {207, "Luce"}, {240, "Pausa"},
      {241, "Ricomincia il livello"}, {242, "Torna al menu"}, {243, "Livello"}, {244, "Musica"}, {245, "Effetti"},
      {246, "Menu principale"}, {247, "Riprendi"}, {248, "Aiuto"}, {268, "Un torneo richiede"}, {269, "almeno due"},
      {270, "giocatori"}, {271, "Tempo"}, {272, "Ultimo"}, {273, "Record"}, {274, "km/h"}, {275, "Porte"},
      {276, "Vite"}, {277, "Punti"}, {278, "Gol"}, {279, "Punteggio"}, {280, "Vittorie"}, {281, "Aerofreno"},
      {282, "+%d crediti"}, {283, "+%d secondi"}, {284, "Speciale trovato"}, {285, "Energia ricaricata"},
      {286, "Spinta turbo"}, {287, "Ancore"}, {288, "Aerofreno"}, {289, "Porta"}, {290, "Tempo scaduto"},
      {291, "Energia esaurita"}, {292, "Punto di controllo"}, {293, "Fuori pista"}, {298, "Razzo"}, {299, "Mina"},
      {300, "Anelli scudo"}, {301, "IEM"}, {302, "Esplosione"}, {303, "Disco letale"}, {304, "Carica di energia"},
      {305, "Anelli repulsori"}, {306, "Carica deformante"}, {307, "Arma"}, {308, "Bomba di materia"},
      {309, "Fuoco per lanciare"}, {310, "Spare!"}, {311, "Strike!"}, {312, "Palla nel canale"}, {313, "Gol!"},
      {314, "Livello completato"}, {315, "Livello non completato"}, {316, "Il tuo tempo"}, {317, "Tempo migliore"},
      {326, "Conferma per riprovare"}, {327, "Continua"}, {328, "Rigioca"}, {329, "Nessuna medaglia"},
      {330, "Medaglia di bronzo"}, {331, "Medaglia d'argento"}, {332, "Medaglia d'oro"}, {333, "Crediti guadagnati"},
      {334, "Nuovo tempo migliore"}, {335, "Porte mancate"}, {336, "porta mancata"}, {337, "porte mancate"},
      {339, "Sbloccato"}, {340, "Un nuovo guscio"}, {341, "Una nuova vernice"}, {342, "Un nuovo tema"},
      {343, "Un livello bonus"}, {344, "Una nuova pista"}, {345, "Una nuova arena"}, {346, "Crediti extra"},
      {347, "Un segreto"}, {421, "Salvataggio..."}, {423, "Caricamento..."}, {424, "Salvato"},
      {426, "Nessun salvataggio"}, {428, "Sovrascrivere?"}, {429, "Creare una nuova partita?"}, {473, "%d birillo"},
      {474, "%d birilli"}, {475, "Palla %d"}, {476, "Palla extra"}, {477, "Partita %d"}, {478, "Demo"}
     }},
    {"Spanish",
     {
      {0, "Desbloquear todos los niveles..."}, {1, "Desbloquear todas las piezas..."}, {2, "Reiniciar el perfil..."},
      {4, "S\xED"}, {5, "No"}, {8, "Cargado"}, {15, "Fin de la partida"}, {19, "Nivel libre"}, {20, "Nivel libre"},
      {21, "Contrarreloj"}, {22, "Carrera"}, {23, "Arcade"}, {24, "Desaf\xEDo"}, {26, "Bolos"}, {28, "Cargando"},
      {30, "Jugador 1"}, {31, "Jugador 2"}, {32, "Jugador 3"}, {33, "Jugador 4"}, {34, "Pulsa Start"},
      {36, "Pasa por todas las puertas y llega a la meta antes de que se acabe el tiempo."}, {41, "Nivel libre"},
      {43, "Carrera"}, {44, "Multijugador"}, {45, "Perfiles"}, {46, "Opciones"}, {47, "Salir"}, {48, "Arcade"},
      {49, "R\xE9" "cords"}, {50, "Cr\xE9" "ditos"}, {51, "Multijugador"}, {52, "Aceptar"}, {58, "Niveles"},
      {62, "Dificultad"}, {64, "Puerto"}, {65, "Ca\xF1\xF3n"}, {66, "Fundici\xF3n"}, {67, "\xD3rbita"},
      {68, "Selva"}, {69, "Infierno"}, {70, "Nubes"}, {71, "Templo"}, {72, "Atr\xE1s"}, {73, "Aceptar"},
      {74, "Tema"}, {75, "Nivel"}, {80, "R\xE9" "cords"}, {99, "Salida"}, {103, "Ganador"}, {104, "Empate"},
      {106, "Puntuaci\xF3n"}, {109, "Equipo"}, {114, "Jugador"}, {138, "Extra"}, {142, "Siguiente"}, {150, "Arcade"},
      {151, "R\xE9" "cord"}, {152, "Aceptar"}, {153, "Opciones"}, {157, "Idioma"}, {158, "V\xED" "deo"},
      {159, "Mando"}, {160, "Vibraci\xF3n"}, {161, "Invertir c\xE1mara"}, {162, "Velocidad de c\xE1mara"},
      {181, "Nuevo"}, {201, "Comprar"}, {203, "Carcasa"}, {204, "Carrocer\xED" "a"}, {205, "Escotilla"},
      {206, "Molduras"}, {207, "Luz"}, {240, "Pausa"}, {241, "Reiniciar el nivel"}, {242, "Volver al men\xFA"},
      {243, "Nivel"}, {244, "M\xFAsica"}, {245, "Efectos"}, {246, "Men\xFA principal"}, {247, "Continuar"},
      {248, "Ayuda"}, {268, "Un torneo necesita"}, {269, "al menos dos"}, {270, "jugadores"}, {271, "Tiempo"},
      {272, "\xDAltimo"}, {273, "R\xE9" "cord"}, {274, "km/h"}, {275, "Puertas"}, {276, "Vidas"}, {277, "Puntos"},
      {278, "Goles"}, {279, "Puntuaci\xF3n"}, {280, "Victorias"}, {281, "Aerofreno"}, {282, "+%d cr\xE9" "ditos"},
      {283, "+%d segundos"}, {284, "Especial hallado"}, {285, "Energ\xED" "a recargada"}, {286, "Impulso turbo"},
      {287, "Anclas"}, {288, "Aerofreno"}, {289, "Puerta"}, {290, "Tiempo agotado"}, {291, "Sin energ\xED" "a"},
      {292, "Punto de control"}, {293, "Fuera de pista"}, {298, "Cohete"}, {299, "Mina"}, {300, "Anillos escudo"},
      {301, "PEM"}, {302, "Explosi\xF3n"}, {303, "Disco letal"}, {304, "Carga de energ\xED" "a"},
      {305, "Anillos repulsores"}, {306, "Carga deformante"}, {307, "Arma"}, {308, "Bomba de materia"},
      {309, "Disparo: lanzar"}, {310, "\xA1Spare!"}, {311, "\xA1Strike!"}, {312, "Bola al canal"}, {313, "\xA1Gol!"},
      {314, "Nivel completado"}, {315, "Nivel no completado"}, {316, "Tu tiempo"}, {317, "Mejor tiempo"},
      {326, "Aceptar para reintentar"}, {327, "Continuar"}, {328, "Repetir"}, {329, "Sin medalla"},
      {330, "Medalla de bronce"}, {331, "Medalla de plata"}, {332, "Medalla de oro"},
      {333, "Cr\xE9" "ditos ganados"}, {334, "Nuevo mejor tiempo"}, {335, "Puertas falladas"},
      {336, "puerta fallada"}, {337, "puertas falladas"}, {339, "Desbloqueado"}, {340, "Una carcasa nueva"},
      {341, "Una pintura nueva"}, {342, "Un tema nuevo"}, {343, "Un nivel extra"}, {344, "Una pista nueva"},
      {345, "Una arena nueva"}, {346, "Cr\xE9" "ditos extra"}, {347, "Un secreto"}, {421, "Guardando..."},
      {423, "Cargando..."}, {424, "Guardado"}, {426, "No hay partida guardada"}, {428, "\xBFSobrescribir?"},
      {429, "\xBF" "Crear una partida nueva?"}, {473, "%d bolo"}, {474, "%d bolos"}, {475, "Bola %d"},
      {476, "Bola extra"}, {477, "Partida %d"}, {478, "Demo"}
     }},
};

// Writes a roll into consecutive slots of a table that already has its full size; it never grows
// the vector. CREDITS_FIRST + count must stay below the table's size, because the terminator needs
// a slot too: with 512 entries that allows at most 158 lines before the writes leave the vector.
// The roll replaces whatever those slots held, be it placeholders or the English credits.
void PutCredits(std::vector<std::string>& texts, const char* const* lines, size_t count)
{
    // Runs on past the loop: after the last line it already points at the slot for the terminator.
    // With the 11 English lines it goes from 353 to 364.
    int id = CREDITS_FIRST;
    // Empty lines are copied as they are, since they are the blank rows between sections. The
    // assignment makes a std::string copy, so the table does not depend on the caller's array
    // afterwards.
    for (size_t i = 0; i < count; ++i) texts[size_t(id++)] = lines[i];
    // The terminator is written with every roll rather than once, because a translated roll goes
    // over a copy of the English table. A roll of 9 lines would end at 362 and leave the English
    // lines at 363 and the old "**" at 364 behind it, beyond the new end. A roll of 12 lines would
    // overwrite the old "**" at 364 and put its own at 365. An empty roll would put it at 353.
    texts[size_t(id)] = "**";
}

// Builds the base table in layers, each overwriting the one before: placeholders for every id,
// then the English map, the career texts and the credits. The result is not yet the finished
// English table, as WriteLanguages still adds the topics and the multiplayer texts.
std::vector<std::string> EnglishTexts()
{
    // Created at full size because all later steps assign by index; none of them appends.
    std::vector<std::string> texts(TEXT_COUNT);
    // Fills every slot before any real text goes in, so an id that no table covers ends up as a
    // visible number instead of an empty string. Doing this after the layers below would wipe them
    // out.
    for (int id = 0; id < TEXT_COUNT; ++id) {
        char placeholder[16];
        // The longest result is "Text 511", eight characters and the closing zero, so 16 bytes are
        // enough. Should the ids ever grow, snprintf cuts the text short and does not write beyond
        // the buffer.
        std::snprintf(placeholder, sizeof placeholder, "Text %d", id);
        texts[size_t(id)] = placeholder;
    }
    // Only the listed ids change: slot 4 goes from "Text 4" to "Yes", while slot 3 keeps its
    // placeholder at this step.
    for (const auto& [id, text] : English) texts[size_t(id)] = text;
    // Comes after the map above, so where both have a text for the same id the career text is the
    // one that stays.
    for (const auto& [id, text] : CareerTexts("English")) texts[size_t(id)] = text;
    // Credits is a plain array and loses its length when passed as a pointer, so the count goes
    // along with it; std::size takes it from the array and follows when lines are added or
    // removed.
    PutCredits(texts, Credits, std::size(Credits));
    return texts;
}

} // namespace

// Finishes the English table first, writes it, and then derives each translation from a copy of
// it, so the order of the steps decides which text an id ends up with. Five files come out:
// English and the four entries of Translations. The tables it reads are built during static
// initialisation, so it must not be called from another source file's static initialiser, where
// they might not exist yet.
void WriteLanguages(OUTPUT& out)
{
    // Holds pointers to the screens' tables, not copies, so the tables have to outlive this
    // function's use of them. A further table is added by listing it here, and both the English
    // pass and the translation pass below then pick it up. If two tables share an id, the one
    // listed later wins.
    const TOPIC_TEXTS* const Topics[] = {&FrontendScreenTexts()};
    std::vector<std::string> english = EnglishTexts();
    // Has to run before the translations are made: each starts as a copy of this table, and this
    // is how a language without a topic translation of its own comes to show the English words
    // instead of placeholders.
    for (const TOPIC_TEXTS* topic : Topics)
        for (const auto& [id, text] : topic->english) english[size_t(id)] = text;
    // Called after the topics and before the first copy is taken, so the multiplayer step works on
    // a table that is otherwise complete, and the copies start from its result.
    AddMultiplayerTexts(english, "English");
    // The whole table goes into the file, placeholders included, so that a text's position still
    // equals its id. The doubled backslash is a single one in the path.
    out.Put("Language\\English.txf", fixtures::LanguageFile(english));
    for (const TRANSLATION& t : Translations) {
        // A fresh copy for every language. Reusing one table would let French words show through
        // in German wherever the German tables have no entry.
        std::vector<std::string> texts = english;
        // Replaces the English words id by id: slot 4 goes from "Yes" to "Oui" in the French
        // table, and ids without an entry are left as copied.
        for (const auto& [id, text] : t.texts) texts[size_t(id)] = text;
        // Searches all the rolls for the one with this language's name. The comparison goes
        // through std::string because comparing two const char* would compare addresses, not
        // letters. Without a match the English roll stays, complete with its terminator from the
        // copy.
        for (const CREDITS_ROLL& roll : TranslatedCredits)
            if (std::string(roll.file) == t.file) PutCredits(texts, roll.lines.data(), roll.lines.size());
        // These follow the general texts and the roll, so a career text replaces whatever either
        // of them put under the same id.
        for (const auto& [id, text] : CareerTexts(t.file)) texts[size_t(id)] = text;
        for (const TOPIC_TEXTS* topic : Topics) {
            // Looks the language up with find so that a missing one is an ordinary case: the loop
            // moves on to the next topic, and the English texts of this one, already in the copy,
            // remain.
            auto found = topic->translations.find(t.file);
            if (found == topic->translations.end()) continue;
            for (const auto& [id, text] : found->second) texts[size_t(id)] = text;
        }
        // Last step before writing, as for English, so no later layer can replace what it sets for
        // this language.
        AddMultiplayerTexts(texts, t.file);
        // The first piece is made a std::string because two character pointers cannot be joined
        // with a plus sign. For French the path becomes Language\French.txf.
        out.Put(std::string("Language\\") + t.file + ".txf", fixtures::LanguageFile(texts));
    }
}

} // namespace content
