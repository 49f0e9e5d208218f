#!/usr/bin/env bash
# The soak run of the Windows program under Wine: run_soak.sh says how.
exec bash "$(dirname "$0")/run_soak.sh" wine
