/*
 * Reads a secret from the environment or, failing that, from the terminal with echo switched off
 * while one line is typed. The prompt goes to the standard error, which leaves the standard output
 * free for results.
 */
#include "SecretPrompt.h"

#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

QString readSecret(const char* variable, const QString& prompt) {
    if (qEnvironmentVariableIsSet(variable))
        return qEnvironmentVariable(variable);
    if (!isatty(STDIN_FILENO))
        return {};
    std::fprintf(stderr, "%s ", prompt.toLocal8Bit().constData());
    std::fflush(stderr);
    termios saved{};
    tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also discards input typed before the prompt, so stray keys do not become part of
    // the secret.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::string line;
    for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin))
        line.push_back(char(c));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // With echo off the Enter key does not move the cursor, so the line break is written here.
    std::fputc('\n', stderr);
    return QString::fromLocal8Bit(line.c_str());
}
