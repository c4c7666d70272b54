#!/usr/bin/env bash
# Keeps samples/recent/household-18-months.csv current: the household sample
# of the 18 months that end yesterday, written again when it is missing or
# more than a month old. The sample kept in git stays as it is (the tests
# read it). Quiet when there is nothing to do; never fails the caller.
cd "$(dirname "$0")" || exit 0
target=recent/household-18-months.csv
if [[ -f $target && -z $(find "$target" -mtime +30 -print) ]]; then exit 0; fi
mkdir -p recent || exit 0
python3 make_household_sample.py --end "$(date -d yesterday +%F)" "$target" ||
  echo "The recent household sample could not be written; samples/household-18-months.csv still serves." >&2
exit 0
