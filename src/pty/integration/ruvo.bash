# Ruvo's shell integration for bash, read in place of ~/.bashrc: the user's own start-up first,
# then marks around each prompt (OSC 133) and the working directory (OSC 7) for Ruvo's terminal.
# A prompt ends the last command with its status (D) and starts anew (A); the end of the prompt is
# where the command line starts (B); PS0, printed once a command line was accepted, starts its
# output (C). A D that follows no C (an empty line) ends nothing.
if [ -r "$HOME/.bashrc" ]; then . "$HOME/.bashrc"; fi

if [ -z "${__ruvo_integrated-}" ]; then
  __ruvo_integrated=1
  __ruvo_prompted=

  __ruvo_osc7() {
    # Percent-encode what a file URL cannot carry as it is, byte by byte (in the C locale, where
    # a character is a byte: a UTF-8 locale would give the code point of "é" instead of its bytes).
    local LC_ALL=C
    local path=$PWD out= c i
    for ((i = 0; i < ${#path}; i++)); do
      c=${path:i:1}
      case $c in
        [a-zA-Z0-9/._~-]) out+=$c ;;
        *) printf -v c '%%%02X' "'$c"; out+=$c ;;
      esac
    done
    printf '\e]7;file://%s%s\a' "${HOSTNAME-}" "$out"
  }

  __ruvo_prompt_start() {
    local status=$?
    if [ -n "$__ruvo_prompted" ]; then printf '\e]133;D;%s\a' "$status"; fi
    __ruvo_prompted=1
    printf '\e]133;A\a'
    __ruvo_osc7
    return $status
  }

  # Last of the prompt commands, so a prompt framework that rebuilds PS1 keeps the mark.
  __ruvo_prompt_end() {
    local status=$?
    case $PS1 in *'\[\e]133;B\a\]') ;; *) PS1+='\[\e]133;B\a\]' ;; esac
    return $status
  }

  if [[ "$(declare -p PROMPT_COMMAND 2>/dev/null)" == "declare -a"* ]]; then
    PROMPT_COMMAND=(__ruvo_prompt_start "${PROMPT_COMMAND[@]}" __ruvo_prompt_end)
  else
    PROMPT_COMMAND="__ruvo_prompt_start${PROMPT_COMMAND:+; $PROMPT_COMMAND}; __ruvo_prompt_end"
  fi
  PS0='\[\e]133;C\a\]'"${PS0-}"
fi
