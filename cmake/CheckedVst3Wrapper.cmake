# The VST3 wrapper of JUCE 7.0.5 (the version Debian ships, which we build
# on) trusts the length field of the private-data trailer it appends to a
# saved state: a damaged project whose trailer length does not fit the block
# makes it read far outside the block, and it hands the plug-in a size larger
# than the block. It also gives whatever bytes that length covers to
# ValueTree::readFromData, which trusts the counts and the nesting it finds.
# A host loading such a project would die before our own reader runs.
#
# So the VST3 target compiles a copy of the wrapper in which that one block
# is replaced: the trailer is read only when its length fits the block and
# its bytes are exactly the bypass record the wrapper itself writes;
# otherwise it is dropped, and the plug-in gets everything ahead of it (our
# reader takes the size of its own document from its own header). The copy
# is made at configure time from the installed JUCE; if that source ever
# changes, configuring stops here rather than building an unchecked wrapper.

function(tyvessa_use_checked_vst3_wrapper)
    get_target_property(module_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(original "${module_path}/juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp")
    set(entry "${module_path}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
    set(checked "${CMAKE_BINARY_DIR}/checked_vst3_wrapper/juce_VST3_Wrapper_checked.cpp")

    file(READ "${original}" source)
    string(REPLACE "\r\n" "\n" source "${source}")

    set(unchecked [=[
            String magic (CharPointer_UTF8 (buffer + size - jucePrivDataIdentifierSize),
                          CharPointer_UTF8 (buffer + size));

            if (magic == kJucePrivateDataIdentifier)
            {
                // found a JUCE private data section
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                size -= sizeof (uint64);
            }
]=])

    set(checkedBlock [=[
            // Checked copy (see cmake/CheckedVst3Wrapper.cmake in Tyvessa):
            // the identifier is compared as bytes, the trailer's length must
            // fit the block, and only the bypass record this wrapper writes is
            // read back.
            if (std::memcmp (buffer + size - jucePrivDataIdentifierSize, kJucePrivateDataIdentifier,
                             jucePrivDataIdentifierSize) == 0)
            {
                uint64 privateDataSize;

                std::memcpy (&privateDataSize,
                             buffer + ((size_t) size - jucePrivDataIdentifierSize - sizeof (uint64)),
                             sizeof (uint64));

                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                const auto trailerSize = (uint64) (jucePrivDataIdentifierSize + 2 * sizeof (uint64));

                const auto isOwnPrivateData = [] (const char* bytes, uint64 numBytes)
                {
                    for (const auto bypassed : { false, true })
                    {
                        MemoryOutputStream expected;
                        ValueTree privateData (kJucePrivateDataIdentifier);
                        privateData.setProperty ("Bypass", var (bypassed), nullptr);
                        privateData.writeToStream (expected);

                        if (expected.getDataSize() == numBytes
                            && std::memcmp (expected.getData(), bytes, (size_t) numBytes) == 0)
                            return true;
                    }

                    return false;
                };

                if (size >= trailerSize && privateDataSize <= size - trailerSize)
                {
                    size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                    if (privateDataSize > 0 && isOwnPrivateData (buffer + size, privateDataSize))
                        setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));

                    size -= sizeof (uint64);
                }
                else
                {
                    size -= jucePrivDataIdentifierSize + sizeof (uint64);
                }
            }
]=])

    string(FIND "${source}" "${unchecked}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "The VST3 wrapper in ${original} is not the one cmake/CheckedVst3Wrapper.cmake "
                            "knows; check its state reading before building against it.")
    endif()
    string(REPLACE "${unchecked}" "${checkedBlock}" source "${source}")

    # The copy lives outside the module folder: its includes of the module's
    # own utility headers go through the include path instead.
    string(REGEX REPLACE "#include \"\\.\\./utility/([^\"]+)\"" "#include <juce_audio_plugin_client/utility/\\1>"
           source "${source}")

    file(WRITE "${checked}.new" "${source}")
    file(COPY_FILE "${checked}.new" "${checked}" ONLY_IF_DIFFERENT)
    file(REMOVE "${checked}.new")
    set_property(DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    get_target_property(sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
    list(FIND sources "${entry}" index)
    if(index EQUAL -1)
        message(FATAL_ERROR "The VST3 wrapper target does not compile ${entry}; "
                            "cmake/CheckedVst3Wrapper.cmake cannot put the checked copy in its place.")
    endif()
    list(REMOVE_AT sources ${index})
    list(INSERT sources ${index} "${checked}")
    set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${sources}")
endfunction()
